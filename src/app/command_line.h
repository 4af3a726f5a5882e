#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tvsched {

// What the command line asks for. No argument: a run. An address and an optional code page
// word: a page dump (further words are ignored).
struct CommandLine {
  enum class Mode { Run, Dump, Help, Version };
  Mode mode = Mode::Run;
  std::vector<std::string> words;  // the arguments that are not options
};

// None when an argument is not understood; `error` then says which, for "tvsched: ERROR".
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error);

// The text of --help.
std::string UsageText();

// "tvsched 1.0.0"
std::string VersionText();

}  // namespace tvsched
