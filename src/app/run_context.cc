#include "app/run_context.h"

#include <cstdio>

namespace tvsched {

// Reads the counters through the context's pointers, which must not be null; a text over 511
// characters is cut.
void ShowProgress(const RunContext& context) {
  char text[512];
  std::snprintf(text, sizeof text, "%s %s: %d of %d (%d pages)", context.label,
                context.heading->c_str(), *context.done, *context.total, *context.pages);
  context.console.Progress(text);
}

}  // namespace tvsched
