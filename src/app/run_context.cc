#include "app/run_context.h"

#include <cstdio>

namespace tvsched {

void ShowProgress(const RunContext& context) {
  const int printed =
      std::printf("\r%s %s: %d of %d (%d pages)", context.label, context.heading->c_str(),
                  *context.done, *context.total, *context.pages);
  if (printed != 0) std::printf("%*s", 79 - printed, "");
  std::fflush(stdout);
}

}  // namespace tvsched
