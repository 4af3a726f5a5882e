/*
 * Builds the callables that tie a run to ScheduleFile, PrepareOutput and the system's clock.
 */
#include "run/run_environment.h"

#include <ctime>

#include "config/output_path.h"

namespace tvsched {

RunEnvironment::CreateSchedule CreateScheduleFile() {
  return [](const std::string& path) { return ScheduleFile::Create(path); };
}

RunEnvironment::PrepareFile PrepareOutputs(const CancelSignal& cancel) {
  // Holds `cancel` by reference, so it must outlive the function returned.
  return [&cancel](const std::string& path, const MakeDocument& make) {
    return PrepareOutput(path, make, &cancel);
  };
}

std::function<std::int64_t()> SystemClock() {
  return [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

}  // namespace tvsched
