#include "app/command_line.h"

#include <string_view>

namespace tvsched {

#ifndef TVSCHED_VERSION
#define TVSCHED_VERSION "unknown"
#endif

std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || argument.empty() || argument[0] != '-') {
      line.words.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      line.mode = CommandLine::Mode::Help;
      return line;
    } else if (argument == "--version") {
      line.mode = CommandLine::Mode::Version;
      return line;
    } else {
      error = "unknown option \"" + std::string(argument) + "\" (see tvsched --help)";
      return std::nullopt;
    }
  }
  line.mode = line.words.empty() ? CommandLine::Mode::Run : CommandLine::Mode::Dump;
  return line;
}

std::string VersionText() { return "tvsched " TVSCHED_VERSION; }

std::string UsageText() {
  return R"(Usage:
  tvsched                  write schedule.new from the sites, as channels.ini sets it
  tvsched URL [ansi|oem]   print the element tree of a page (read as UTF-8, CP1251 or CP866)
  tvsched --help           this text
  tvsched --version        the version

Files (in the working directory): channels.ini (read and rewritten), schedule.new (written).
Both are CP1251 text; see them on a UTF-8 terminal with: iconv -f CP1251 schedule.new

Settings (environment variables):
  TVSCHED_OPERATOR_URL      the operator's site (http://www.ntvplus.ru)
  TVSCHED_AXNSCIFI_URL, TVSCHED_SET_URL, TVSCHED_SYFY_URL, TVSCHED_UNIVERSAL_URL,
  TVSCHED_HALLMARK_URL, TVSCHED_FIRSTCH_URL
                            the channel sites
  TVSCHED_CONNECT_TIMEOUT   seconds to wait for a connection (30)
  TVSCHED_STALL_TIMEOUT     seconds without a received byte before a transfer is given up (60)
  TVSCHED_TRANSFER_TIMEOUT  seconds one transfer may take (300)
  TVSCHED_PAGE_TIMEOUT      seconds one page may take over all its tries (300)
  TVSCHED_RETRY_PAUSE       seconds before a page's second try, doubled for each further
                            one up to 30; 0 for none (0.5)
  http_proxy, https_proxy, no_proxy
                            proxies; localhost is always reached directly

Exit statuses:
  0  the run lost no page, or it was canceled; the page was dumped
  1  internal error, or schedule.new could not be written
  2  a setting or an argument is not valid, or schedule.new cannot be made
  3  pages could not be loaded (the run says which); the channel list or the dumped
     page could not be loaded (then nothing was written)
  130  a second Ctrl+C while the run was ending
)";
}

}  // namespace tvsched
