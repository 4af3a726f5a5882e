#include "guide/guide_programme.h"

#include <algorithm>

#include "guide/genres.h"
#include "guide/russian_text.h"
#include "net/link_address.h"
#include "util/url.h"
#include "util/whole_number.h"

namespace tvsched {

namespace {

// The lines of a text: its line ends, and in the channel sites' texts also the "| " that joins
// their paragraphs.
std::vector<std::string> Lines(std::string_view text, bool bars) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(bars ? "\n|" : "\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> ReadLines(const std::vector<std::string>& lines, TextFacts& facts) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    std::string rest = ReadLine(line, facts);
    if (!rest.empty()) kept.push_back(std::move(rest));
  }
  return kept;
}

// The categories with the first letter of each in the case of the first category's: the pages
// write their genres in lower case and the kinds a title or a sentence opens with in capitals.
std::vector<std::string> InTheCaseOfTheFirst(const std::vector<std::string>& categories) {
  std::vector<std::string> written;
  for (const std::string& category : categories) {
    written.push_back(written.empty() ? category : WithFirstLetterAs(category, categories.front()));
  }
  return written;
}

void AddOnce(std::vector<std::string>& items, std::string_view item) {
  if (!item.empty() && std::find(items.begin(), items.end(), item) == items.end()) {
    items.emplace_back(item);
  }
}

}  // namespace

std::string StarRating(std::string_view rating, std::string_view votes) {
  std::string value = OneLineText(rating);
  std::replace(value.begin(), value.end(), ',', '.');
  const std::size_t point = value.find('.');
  const std::string_view whole = std::string_view(value).substr(0, point);
  const std::string_view fraction =
      point == std::string::npos ? "0" : std::string_view(value).substr(point + 1);
  // One or two digits on each side of the point, 10 at the most.
  if (whole.size() > 2 || fraction.size() > 2 || !WholeNumber(fraction, 0, 99)) return {};
  const std::optional<std::int64_t> units = WholeNumber(whole, 0, 10);
  if (!units || (*units == 10 && fraction.find_first_not_of('0') != std::string_view::npos)) {
    return {};
  }
  // "(0 голосов)": nobody has rated it yet.
  const std::size_t first = votes.find_first_of("0123456789");
  if (first != std::string_view::npos) {
    const std::size_t last = votes.find_first_not_of("0123456789", first);
    const std::string_view count = votes.substr(first, last - first);
    if (count.find_first_not_of('0') == std::string_view::npos) return {};
  }
  return value + "/10";
}

GuideProgramme DescribeProgramme(const ProgrammeTexts& texts) {
  GuideProgramme programme;
  const TitleParts title = ReadTitle(texts.title);
  programme.title = title.name;
  TextFacts facts;
  facts.AddCategory(MarkerCategory(title.marker));
  facts.age = title.age;
  facts.subtitles = title.subtitles;
  facts.episode = title.episode;

  // The facts, from the texts that say them best first.
  std::vector<std::string> list;
  std::vector<std::string> brief;
  if (texts.announce) list = ReadLines(Lines(texts.announce->list, false), facts);
  std::vector<std::string> description = ReadLines(Lines(texts.description, false), facts);
  if (texts.announce) brief = ReadLines(Lines(texts.announce->brief, false), facts);
  std::vector<std::string> site;
  for (const std::string& note : texts.siteNotes) {
    for (std::string& line : ReadLines(Lines(note, true), facts)) site.push_back(std::move(line));
  }

  // The prose, in the order of the schedule file.
  std::vector<std::string> seen = {ComparedText(programme.title), ComparedText(texts.title)};
  for (const std::vector<std::string>* part : {&description, &brief, &list, &site}) {
    for (const std::string& line : *part) {
      std::string key = ComparedText(line);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(std::move(key));
      if (!programme.desc.empty()) programme.desc += '\n';
      programme.desc += line;
    }
  }

  // Two episodes at once are told as the episode's title, or before the description when the
  // texts give the episode a title of its own.
  programme.subTitle = facts.subTitle;
  if (!title.episodes.empty() && programme.subTitle.empty()) {
    programme.subTitle = title.episodes;
  } else if (!title.episodes.empty()) {
    programme.desc = title.episodes + (programme.desc.empty() ? "" : "\n") + programme.desc;
  }
  programme.credits = std::move(facts.credits);
  programme.year = facts.year;
  programme.categories = InTheCaseOfTheFirst(facts.categories);
  for (const std::string& category : facts.categories) {
    if (const Genre* genre = FindGenre(category)) {
      AddOnce(programme.englishCategories, genre->etsi);
      AddOnce(programme.englishCategories, genre->kind);
    }
  }
  if (texts.announce) {
    // The page's address as it was asked for, which may hold blanks ("&day=21. 5.2010").
    if (auto icon =
            AbsoluteWebAddress(EncodeUrl(texts.announceUrl), OneLineText(texts.announce->poster))) {
      programme.icon = std::move(*icon);
    }
    programme.url = texts.announceUrl;
    programme.starRating = StarRating(texts.announce->rating, texts.announce->votes);
  }
  programme.countries = std::move(facts.countries);
  programme.episode = facts.episode;
  programme.hd = texts.hd;
  programme.premiere = facts.premiere;
  programme.subtitles = facts.subtitles;
  programme.ageRating = facts.age;
  return programme;
}

}  // namespace tvsched
