#pragma once

#include <optional>
#include <string>
#include <vector>

#include "guide/text_rules.h"
#include "records/records.h"
#include "records/site_zone.h"

namespace tvsched {

// One programme as a guide shows it (UTF-8), with XMLTV's elements in mind.
struct GuideProgramme {
  ZonedStart start;
  std::optional<ZonedStart> stop;  // the start of the channel's next programme
  std::string title;               // without its marker, guillemets and marks
  std::string subTitle;            // the episode's own title
  std::string desc;                // lines of prose, each once
  Credits credits;
  std::string year;
  std::vector<std::string> categories;         // in Russian, as the pages write them
  std::vector<std::string> englishCategories;  // tvheadend's genre names, "Movie", "Series"
  std::string icon;                            // the poster's absolute address
  std::string url;                             // the announce page's address
  std::vector<std::string> countries;
  EpisodeNumber episode;
  bool hd = false;
  bool premiere = false;
  bool subtitles = false;
  std::string ageRating;   // "16+"
  std::string starRating;  // "8.4/10"
};

// What the pages say of one programme, as they say it.
struct ProgrammeTexts {
  std::string title;
  std::string description;
  bool hd = false;
  std::optional<Announce> announce;
  std::string announceUrl;
  std::vector<std::string> siteNotes;  // the channel site's texts for it
};

// The guide's elements from the texts (all but the times). What a text says as a fact (a year,
// a credit, an episode number) becomes its element and leaves the description; a fact that two
// texts give is taken from the first of the announce's list, the schedule's description, the
// announce's brief and the channel site's texts. The description then holds the rest: the
// schedule's description, the brief, the announce's list and the site's texts, in that order,
// a line per paragraph, each line once, and none that only repeats the title.
GuideProgramme DescribeProgramme(const ProgrammeTexts& texts);

// "8.4/10" from an announce's rating ("8.4", "7,9") when it is a number from 0 to 10 and its
// votes ("(312 голосов)") are not none; empty otherwise.
std::string StarRating(std::string_view rating, std::string_view votes);

}  // namespace tvsched
