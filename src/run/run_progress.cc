/*
 * Formats the progress line in a fixed buffer, cut at 511 bytes, for the console.
 */
#include "run/run_progress.h"

#include <cstdio>

namespace tvsched {

void RunProgress::Show() {
  char text[512];
  std::snprintf(text, sizeof text, "%s %s: %d of %d (%d pages)", label.c_str(), heading.c_str(),
                done, total, pages);
  console.Progress(text);
}

}  // namespace tvsched
