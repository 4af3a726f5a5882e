#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tvsched {

// What the command line asks for. No argument: a run. An address and an optional code page
// word: a page dump (further words are ignored). Started as tv_grab_ru_tvsched, or with one of
// the grabber's options, the program is an XMLTV grabber.
struct CommandLine {
  enum class Mode { Run, Dump, Help, Version, Description, Capabilities, Configure };
  Mode mode = Mode::Run;
  std::vector<std::string> words;  // the arguments that are not options

  bool grabber = false;
  std::optional<std::string> xmltvFile;   // --xmltv FILE, in a run
  std::optional<std::string> htmlFile;    // --html FILE, in a run or a grab
  std::optional<std::string> configFile;  // --config-file FILE
  std::optional<std::string> outputFile;  // --output FILE
  std::optional<int> days;                // --days N
  int offset = 0;                         // --offset N
  std::optional<int> jobs;                // --jobs N
  bool noCache = false;                   // --no-cache
  bool refresh = false;                   // --refresh
  bool quiet = false;
};

// The name under which the program is an XMLTV grabber.
inline constexpr const char* kGrabberName = "tv_grab_ru_tvsched";

// None when an argument is not understood; `error` then says which, for "tvsched: ERROR".
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error);

// The text of --help.
std::string UsageText();

// "tvsched 1.0.0"
std::string VersionText();
// "1.0.0"
std::string VersionNumber();

// The line of --description.
std::string DescriptionText();

// The grabber's configuration file when none is given: ~/.xmltv/tv_grab_ru_tvsched.conf.
std::string DefaultConfigFile();

}  // namespace tvsched
