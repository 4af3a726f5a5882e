#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "guide/guide_programme.h"
#include "records/site_zone.h"
#include "schedule/schedule_writer.h"

namespace tvsched {

struct GuideChannel {
  std::string id;       // the operator's channel id
  std::string xmltvId;  // "ID.ntvplus.ru"
  std::string name;     // never empty: the id stands in for a channel without a name
  std::vector<GuideProgramme> programmes;  // in start order, no two at the same start
};

// The programmes of a run, channel by channel in channel table order; only channels with a
// programme.
struct Guide {
  std::vector<GuideChannel> channels;
  std::size_t programmeCount() const;
};

// Gathers what the run reads into a guide. Programmes whose time is not H:MM or HH:MM, or whose
// title is empty, are left out. A listing's times are placed as ListingClock places them; a
// channel's programmes are put in time order, and of two that start at one moment the first
// listed is kept (with a warning when their titles differ). A programme stops where the
// channel's next later one starts, whichever day's page lists that one, but never across a day
// whose page was lost or listed nothing. A channel site's item gives its texts
// to the programme of its channel that starts at the same moment, whichever day's page lists it.
class GuideCollector final : public ScheduleWriter {
 public:
  using Warn = std::function<void(const std::string&)>;

  // `names` are the channel names in the page's own text, by channel id as the table has it.
  GuideCollector(SiteZone zone, std::map<std::string, std::string> names, Warn warn);

  void Write(const DayDate& date, const ChannelEntry& channel, const ChannelDay& day) override;
  void Write(const DayDate& date, const ChannelEntry& channel, const SiteDay& day) override;

  // The listing of the day after the run's last: it gives the last programmes their stops and
  // nothing else.
  void WriteFollowingDay(const DayDate& date, const ChannelDay& day);

  // The guide of everything written so far; warns of the programmes left out.
  Guide Build() const;

 private:
  struct Listed {
    ZonedStart start;
    long long page = 0;  // the day of the page that lists it, counted from 1970-01-01
    std::string day;     // its page's day, "28 March 2010"
    std::string time;    // as listed
    bool stopsOnly = false;
    ProgrammeTexts texts;
  };
  struct SiteTexts {
    std::chrono::sys_seconds instant;
    std::vector<std::string> notes;
  };
  struct Channel {
    std::vector<Listed> programmes;  // in the order of the pages
    std::vector<SiteTexts> siteTexts;
  };

  void Collect(const DayDate& date, const ChannelDay& day, bool stopsOnly);
  std::string ChannelName(const std::string& id) const;
  // The channel's programmes in time order, one a moment: of two at one moment the first listed,
  // the other warned of when its title differs.
  std::vector<const Listed*> OneAtAMoment(const Channel& collected,
                                          const std::string& channelName) const;
  // The programmes of `kept` that the guide shows (the following day's only give stops), each
  // with the stop of the next unless a lost or unread page lies between them, and their texts
  // with the channel site's notes for the same moment.
  static void TimeProgrammes(const std::vector<const Listed*>& kept, const Channel& collected,
                             std::vector<GuideProgramme>& programmes,
                             std::vector<ProgrammeTexts>& texts);

  SiteZone zone_;
  std::map<std::string, std::string> names_;
  Warn warn_;
  std::map<std::string, Channel> channels_;  // by channel id, in table order
};

// The minutes after midnight of "H:MM" or "HH:MM", or none for any other text.
std::optional<int> ClockMinutes(std::string_view text);

// Whether `id` can name an XMLTV channel: letters, digits and "-" only, not empty.
bool ValidChannelId(std::string_view id);

// "ID.ntvplus.ru": the XMLTV id of the operator's channel ID.
std::string XmltvChannelId(const std::string& id);

}  // namespace tvsched
