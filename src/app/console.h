#pragma once

#include <cstdio>
#include <string>

namespace tvsched {

// The program's progress line and its messages. The progress line is rewritten in place; a
// message goes to stderr on a line of its own, after a line end when the progress line stands
// on the screen, so that the two never run together.
class Console {
 public:
  // A quiet console shows no progress line and no warnings, only messages.
  explicit Console(std::FILE* progress = stdout, bool quiet = false)
      : progress_(progress), quiet_(quiet) {}

  // "\rTEXT", padded with blanks to column 79, flushed.
  void Progress(const std::string& text);
  // Ends the progress line with a line end.
  void EndLine();
  // "tvsched: TEXT" on stderr.
  void Message(const std::string& text);
  // A message that a quiet console keeps to itself.
  void Warning(const std::string& text);
  // A line of its own on the progress stream, unless quiet.
  void Line(const std::string& text);

 private:
  std::FILE* progress_;
  bool quiet_;
  bool lineOpen_ = false;
};

}  // namespace tvsched
