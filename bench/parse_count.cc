// Counts the pages a process parses, for scripts/bench-run: preloaded (LD_PRELOAD) into tvsched,
// it stands in for gumbo_parse_with_options and, at exit, appends the count of calls as one line
// to the file that TVSCHED_PARSE_COUNT names.

#include <dlfcn.h>
#include <gumbo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<unsigned long> parses{0};

struct ReportAtExit {
  ~ReportAtExit() {
    const char* path = std::getenv("TVSCHED_PARSE_COUNT");
    if (!path) return;
    if (std::FILE* out = std::fopen(path, "a")) {
      std::fprintf(out, "%lu\n", parses.load());
      std::fclose(out);
    }
  }
} report;

}  // namespace

extern "C" GumboOutput* gumbo_parse_with_options(const GumboOptions* options, const char* buffer,
                                                 size_t length) {
  using Parse = GumboOutput* (*)(const GumboOptions*, const char*, size_t);
  static const Parse parse = reinterpret_cast<Parse>(dlsym(RTLD_NEXT, "gumbo_parse_with_options"));
  ++parses;
  return parse(options, buffer, length);
}
