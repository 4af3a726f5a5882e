/*
 * Fills gaps in a guide from stored pages. KeepLastGoodDays sends each given unit through
 * ReadRunUnit, the run's own reader, with StoredCopies as the page source, so that stored pages
 * are parsed by the same code. Only days that were understood and have something to show reach the
 * collector.
 */
#include "run/last_good_days.h"

#include <memory>
#include <optional>
#include <string>

#include "html/html_engine.h"
#include "page/page_source.h"
#include "units/run_units.h"

namespace tvsched {

namespace {

// The pages of a store as they were stored: nothing is asked for, and nothing is kept.
class StoredCopies final : public PageSource {
 public:
  // Holds a reference only, so the store must outlive this object.
  explicit StoredCopies(PageStore& store) : store_(store) {}

  PageBody Fetch(const PageRequest& request) override {
    PageBody body;
    std::optional<StoredPage> stored = store_.Find(StoreKey(request));
    if (!stored) return body;
    body.outcome = LoadOutcome::Loaded;
    body.page = std::move(*stored);
    body.keepsRecords = true;  // the records stored beside the page are read, when they fit
    return body;
  }

  DomNode Parse(const PageRequest& request, const PageBody& body) override {
    return ParseBody(engine_, request, body);
  }

 private:
  PageStore& store_;
  HtmlEngine engine_;
};

}  // namespace

void KeepLastGoodDays(const RunPlan& plan, const std::vector<std::size_t>& units,
                      const Settings& settings, RunEnvironment& env, ChannelConfig& config,
                      GuideCollector& guide) {
  // Without a store to read from, the guide simply stays as the run left it.
  if (units.empty() || !env.makeStore) return;
  const std::unique_ptr<PageStore> store = env.makeStore();
  if (!store) return;
  StoredCopies copies(*store);
  std::size_t days = 0;
  std::size_t programmes = 0;
  for (const std::size_t index : units) {
    // A cancel leaves at once: days already handed to the guide stay there, and the closing line
    // is not printed.
    if (env.cancel.requested()) return;
    const RunUnit& unit = plan.units[index];
    const DayDate& date = plan.dates[unit.day];
    // A fresh result for each unit, so nothing of one day can leak into the next.
    RunUnitResult kept;
    // The empty event handler drops the reader's events, so these reads do not show as progress of
    // the run.
    ReadRunUnit(
        unit, date, settings, copies, env.cancel.signal(), [](const RunEvent&) {}, kept);
    const DaySchedule& schedule = kept.channelDay.schedule;
    std::size_t shown = 0;
    for (const Programme& programme : schedule.programmes) {
      if (TakenIntoGuide(programme)) ++shown;
    }
    // Counted by what the guide would take, not by the list's length: a day of 20 programmes of
    // which none is taken is left out.
    if (!schedule.understood || shown == 0) continue;
    // Such a day only closes the programmes of the day before, so it is not counted in the totals.
    if (unit.stopsOnly) {
      guide.WriteFollowingDay(date, kept.channelDay);
      continue;
    }
    guide.Write(date, config.channels.EntryFor(unit.channelId), kept.channelDay);
    ++days;
    programmes += shown;
  }
  if (programmes > 0) {
    env.console.Warning("the guide keeps " + std::to_string(programmes) +
                        (programmes == 1 ? " programme" : " programmes") + " from the last good " +
                        (days == 1 ? "copy of 1 day page that was"
                                   : "copies of " + std::to_string(days) + " day pages that were") +
                        " lost or not understood");
  }
}

}  // namespace tvsched
