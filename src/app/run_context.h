#pragma once

#include <cstdint>
#include <string>

#include "app/console.h"
#include "app/day_date.h"
#include "app/schedule_file.h"
#include "page/page_loader.h"

namespace tvsched {

// What the run lends each channel site reader for one day.
struct RunContext {
  ScheduleFile& out;
  const DayDate* date;
  const std::string* heading;
  const char* label;  // the first word of the progress line
  const std::int32_t* done;
  const std::int32_t* total;
  std::int32_t* pages;
  PageLoader& loader;
  Console& console;
  const CancelSignal& cancel;
};

// "\rLABEL HEADING: DONE of TOTAL (PAGES pages)", padded with blanks to column 79, flushed.
void ShowProgress(const RunContext& context);

}  // namespace tvsched
