#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/version.h"
#include "util/result.h"

namespace tvsched {

// What the command line asks for. Under the name tvsched: no argument is a run, an address and
// an optional code page word a page dump (further words are ignored). Under the name
// tv_grab_ru_tvsched the program is an XMLTV grabber, and only then takes the grabber's options.
struct CommandLine {
  enum class Mode {
    Run,
    Dump,
    Help,
    Version,
    Description,
    Capabilities,
    Configure,
    ListChannels,
    Sites,    // --sites: the site definitions in use
    TrySite,  // --try-site FILE URL [DATE]
  };
  Mode mode = Mode::Run;
  std::vector<std::string> words;  // the arguments that are not options

  bool grabber = false;
  std::optional<std::string> xmltvFile;   // --xmltv FILE, in a run
  std::optional<std::string> htmlFile;    // --html FILE, in a run or a grab
  std::optional<std::string> configFile;  // --config-file FILE
  std::optional<std::string> outputFile;  // --output FILE
  std::string siteFile;                   // --try-site FILE
  std::optional<int> days;                // --days N
  int offset = 0;                         // --offset N
  std::optional<int> jobs;                // --jobs N
  bool noCache = false;                   // --no-cache
  bool refresh = false;                   // --refresh
  bool quiet = false;                     // --quiet, -q
};

// The name under which the program is an XMLTV grabber.
inline constexpr const char* kGrabberName = "tv_grab_ru_tvsched";

// Whether the program was started under the grabber's name.
bool StartedAsGrabber(int argc, char** argv);

// What the arguments ask for, or, when one is not understood, which, for "tvsched: ERROR".
Result<CommandLine> ParseCommandLine(int argc, char** argv);

// The text of --help: for a run under the name tvsched, for a grab under the grabber's.
std::string UsageText(bool grabber);

// The options as the man page lists them (roff).
std::string OptionsManText();

// "tvsched 1.0.0"
std::string VersionText();

// The line of --description.
std::string DescriptionText();

}  // namespace tvsched
