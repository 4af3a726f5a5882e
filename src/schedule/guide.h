#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "schedule/schedule_writer.h"
#include "schedule/site_zone.h"

namespace tvsched {

// One programme as a guide shows it: when, what, and the texts of its announces. UTF-8.
struct GuideProgramme {
  ZonedStart start;
  std::optional<ZonedStart> stop;  // the start of the channel's next programme
  std::string title;
  std::string desc;
  std::string year;
  std::vector<std::string> categories;
  std::vector<std::string> countries;
};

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
// title is empty, are left out; a time earlier than the one before it on its page belongs to the
// next day. A channel site item gives its texts to the programme of the same channel, day and
// start time.
class GuideCollector final : public ScheduleWriter {
 public:
  using Warn = std::function<void(const std::string&)>;

  // `names` are the channel names in the page's own text, by channel id as the table has it.
  GuideCollector(SiteZone zone, std::map<std::string, std::string> names, Warn warn);

  void Write(const DayDate& date, const ChannelEntry& channel, const ChannelDay& day) override;
  void Write(const DayDate& date, const ChannelEntry& channel, const SiteDay& day) override;

  // The guide of everything written so far.
  Guide Build() const;

 private:
  struct Collected {
    GuideProgramme programme;
    std::string siteTexts;
  };

  SiteZone zone_;
  std::map<std::string, std::string> names_;
  Warn warn_;
  std::map<std::string, std::vector<Collected>> programmes_;  // by channel id, in table order
};

// The minutes after midnight of "H:MM" or "HH:MM", or none for any other text.
std::optional<int> ClockMinutes(std::string_view text);

// Whether `id` can name an XMLTV channel: letters, digits and "-" only, not empty.
bool ValidChannelId(std::string_view id);

// "ID.ntvplus.ru": the XMLTV id of the operator's channel ID.
std::string XmltvChannelId(const std::string& id);

}  // namespace tvsched
