#pragma once

#include <cstdint>
#include <string>

#include "run/console.h"

namespace tvsched {

// The progress line of a run: "LABEL HEADING: DONE of TOTAL (PAGES pages)", where LABEL names
// the site being read, HEADING the day, DONE and TOTAL count the channel-days and PAGES the pages.
struct RunProgress {
  Console& console;
  std::string label = "NTV+";
  std::string heading;
  std::int32_t done = 0;
  std::int32_t total = 0;
  std::int32_t pages = 0;

  void Show();
  void PageRead() {
    ++pages;
    Show();
  }
};

}  // namespace tvsched
