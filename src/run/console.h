#pragma once

#include <cstdio>
#include <string>

namespace tvsched {

// The program's progress line and its messages. The progress line is rewritten in place; a
// message goes to the message stream (stderr) on a line of its own. On a terminal a message first
// clears the progress line, which is drawn again under it; elsewhere a line end comes first, so
// that the two never run together.
class Console {
 public:
  enum class Level {
    Normal,      // progress line, warnings and errors
    NoProgress,  // warnings and errors only (a run's --quiet)
    ErrorsOnly,  // errors only (a grab's --quiet)
  };

  // A message begins with `name` (the name the program was started under) and ": ".
  explicit Console(std::FILE* progress = stdout, Level level = Level::Normal,
                   std::FILE* messages = stderr, std::string name = "tvsched");

  // "\rTEXT", padded with blanks to column 79, flushed.
  void Progress(const std::string& text);
  // Ends the progress line with a line end.
  void EndLine();
  // "NAME: TEXT" on stderr.
  void Message(const std::string& text);
  // A message that a console for errors only keeps to itself.
  void Warning(const std::string& text);
  // The error that ends the program before its end: "\nNAME: TEXT" on stderr, after what
  // the progress stream holds.
  void Fatal(const std::string& text);
  // An error that nothing foresaw: "\nInternal error occured" in the progress stream, then
  // its reason as a message.
  void InternalError(const std::string& reason);

  bool showsProgress() const { return level_ == Level::Normal; }
  std::FILE* progressStream() const { return progress_; }

 private:
  void Draw(const std::string& text);

  std::FILE* progress_;
  std::FILE* messages_;
  Level level_;
  bool terminal_;
  bool lineOpen_ = false;
  std::string shown_;  // the progress text on the screen
  std::string name_;
};

}  // namespace tvsched
