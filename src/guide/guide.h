#pragma once

#include <date/date.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "guide/guide_programme.h"
#include "guide/text_store.h"
#include "records/site_zone.h"
#include "schedule/schedule_writer.h"

namespace tvsched {

// A channel of the guide.
struct GuideChannel {
  std::string id;       // the operator's channel id
  std::string xmltvId;  // "ID.ntvplus.ru"
  std::string name;     // never empty: the id stands in for a channel without a name
};

// When a programme of the guide starts and stops.
struct GuideTimes {
  ZonedStart start;
  std::optional<ZonedStart> stop;  // the start of the channel's next programme
};

// A guide as its writers read it: its channels, in channel table order, and each channel's
// programmes in start order, no two at one start. A writer asks for a programme's times on
// their own and describes a programme when it writes it, so that a guide need not be held
// described whole.
class GuideSource {
 public:
  virtual ~GuideSource() = default;

  virtual std::size_t ChannelCount() const = 0;
  virtual const GuideChannel& Channel(std::size_t channel) const = 0;
  virtual std::size_t ProgrammeCount(std::size_t channel) const = 0;
  virtual GuideTimes Times(std::size_t channel, std::size_t programme) const = 0;
  virtual GuideProgramme Programme(std::size_t channel, std::size_t programme) const = 0;
  // The last day the listings are of, when it is known: the night after it, which its listings
  // run into, is shown with it.
  virtual std::optional<date::sys_days> LastDay() const = 0;

  std::size_t totalProgrammes() const;
};

// A channel of a guide held whole, and its programmes described.
struct DescribedChannel : GuideChannel {
  std::vector<GuideProgramme> programmes;  // in start order, no two at one start
};

// A guide held whole, each programme described: the channel list's (channels without
// programmes), the one GuideCollector::Build gives, one made by hand.
struct Guide final : GuideSource {
  std::vector<DescribedChannel> channels;
  std::optional<date::sys_days> lastDay;

  std::size_t ChannelCount() const override { return channels.size(); }
  const GuideChannel& Channel(std::size_t channel) const override { return channels[channel]; }
  std::size_t ProgrammeCount(std::size_t channel) const override {
    return channels[channel].programmes.size();
  }
  GuideTimes Times(std::size_t channel, std::size_t programme) const override;
  GuideProgramme Programme(std::size_t channel, std::size_t programme) const override {
    return channels[channel].programmes[programme];
  }
  std::optional<date::sys_days> LastDay() const override { return lastDay; }
};

class CollectedGuide;

// Gathers what the run reads into a guide. Programmes that TakenIntoGuide refuses are left out. A
// listing's times are placed as ListingClock places them; a channel's programmes are put in time
// order, and of two that start at one moment the first listed is kept (with a warning when their
// titles differ). A programme stops where the channel's next later one starts, whichever day's page
// lists that one, but never across a day whose page was lost or listed nothing. A channel site's
// item gives its texts to the programme of its channel that starts at the same moment, whichever
// day's page lists it. What it keeps of a programme is a small record whose texts are kept once
// however many programmes share them.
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

  // The guide of everything written so far, which describes a programme when a writer asks for
  // it from what this collector holds (the collector must outlive it); warns of the programmes
  // left out.
  CollectedGuide Collected() const;

  // The same guide held whole, each programme described.
  Guide Build() const;

 private:
  friend class CollectedGuide;

  // A programme as a page lists it.
  struct Listed {
    std::chrono::sys_seconds instant;
    std::int32_t page = 0;    // the day of the page that lists it, counted from 1970-01-01
    std::int16_t offset = 0;  // minutes east of UTC at its start
    bool stopsOnly = false;
    bool hd = false;
    bool announced = false;
    TextStore::Id title = TextStore::kEmpty;
    TextStore::Id time = TextStore::kEmpty;  // as listed
    TextStore::Id description = TextStore::kEmpty;
    TextStore::Id list = TextStore::kEmpty;  // the announce's
    TextStore::Id brief = TextStore::kEmpty;
    TextStore::Id poster = TextStore::kEmpty;
    TextStore::Id rating = TextStore::kEmpty;
    TextStore::Id votes = TextStore::kEmpty;
    TextStore::Id announceUrl = TextStore::kEmpty;

    ZonedStart start() const { return {instant, std::chrono::minutes(offset)}; }
  };
  struct SiteTexts {
    std::chrono::sys_seconds instant;
    std::vector<TextStore::Id> notes;
  };
  struct Channel {
    std::deque<Listed> programmes;  // in the order of the pages
    std::vector<SiteTexts> siteTexts;
  };

  void Collect(const DayDate& date, const ChannelDay& day, bool stopsOnly);
  std::string ChannelName(const std::string& id) const;
  // The zone a channel site's day is in: the one it names, or the run's when it names none (or
  // one the system does not know). Each name is looked up once.
  const SiteZone& SiteDayZone(const std::string& name);
  // The channel's programmes in time order, one a moment: of two at one moment the first listed,
  // the other warned of when its title differs.
  std::vector<const Listed*> OneAtAMoment(const Channel& collected,
                                          const std::string& channelName) const;

  SiteZone zone_;
  std::map<std::string, std::string> names_;
  Warn warn_;
  TextStore texts_;
  std::map<std::string, Channel> channels_;    // by channel id, in table order
  std::map<std::string, SiteZone> siteZones_;  // by the name a channel site's day gives
  std::optional<std::int32_t> lastDay_;        // of the run's days, not the one after them
};

// The guide of a GuideCollector: per programme a reference to what the collector keeps of it
// and to the programme whose start is its stop.
class CollectedGuide final : public GuideSource {
 public:
  std::size_t ChannelCount() const override { return channels_.size(); }
  const GuideChannel& Channel(std::size_t channel) const override {
    return channels_[channel].channel;
  }
  std::size_t ProgrammeCount(std::size_t channel) const override {
    return channels_[channel].programmes.size();
  }
  GuideTimes Times(std::size_t channel, std::size_t programme) const override;
  GuideProgramme Programme(std::size_t channel, std::size_t programme) const override;
  std::optional<date::sys_days> LastDay() const override { return lastDay_; }

 private:
  friend class GuideCollector;
  using Listed = GuideCollector::Listed;
  using SiteTexts = GuideCollector::SiteTexts;

  struct Timed {
    const Listed* programme;
    const Listed* next;  // whose start is its stop; none without a stop
  };
  struct Shown {
    GuideChannel channel;
    std::vector<Timed> programmes;
    std::vector<const SiteTexts*> siteTexts;  // by instant, as written at one instant
  };

  explicit CollectedGuide(const TextStore& texts) : texts_(&texts) {}

  const TextStore* texts_;
  std::vector<Shown> channels_;
  std::optional<date::sys_days> lastDay_;
};

// The minutes after midnight of "H:MM" or "HH:MM", or none for any other text.
std::optional<int> ClockMinutes(std::string_view text);

// Whether a guide takes the programme: its time is H:MM or HH:MM, and its title is not blank.
bool TakenIntoGuide(const Programme& programme);

// Whether `id` can name an XMLTV channel: letters, digits and "-" only, not empty.
bool ValidChannelId(std::string_view id);

// "ID.ntvplus.ru": the XMLTV id of the operator's channel ID.
std::string XmltvChannelId(const std::string& id);

}  // namespace tvsched
