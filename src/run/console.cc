/*
 * Keeps a progress line and separate messages from overwriting each other, though they go through
 * two streams. The flag lineOpen_ records whether an unfinished progress line stands in the
 * output; Message uses it to choose between clearing and redrawing that line and ending it first.
 * Each stream is flushed before the other is written, which keeps the output in order.
 */
#include "run/console.h"

#include <unistd.h>

#include <utility>

namespace tvsched {

Console::Console(std::FILE* progress, Level level, std::FILE* messages, std::string name)
    : progress_(progress),
      messages_(messages),
      level_(level),
      terminal_(isatty(fileno(progress)) == 1),
      name_(std::move(name)) {}

void Console::Draw(const std::string& text) {
  // The count includes the carriage return: a 10-byte text gives 11, then 68 blanks, 78 columns in
  // all. printf takes a negative width as left alignment in its absolute value.
  const int printed = std::fprintf(progress_, "\r%s", text.c_str());
  // A line longer than 78 columns gets the blanks by which it overshoots, as it always has.
  if (printed != 0) std::fprintf(progress_, "%*s", 79 - printed, "");
  std::fflush(progress_);
}

void Console::Progress(const std::string& text) {
  if (!showsProgress()) return;
  Draw(text);
  shown_ = text;
  lineOpen_ = true;
}

void Console::EndLine() {
  if (!lineOpen_ && !showsProgress()) return;
  std::fputs("\n", progress_);
  std::fflush(progress_);
  lineOpen_ = false;
}

void Console::Message(const std::string& text) {
  std::fflush(progress_);
  if (lineOpen_ && terminal_) {
    std::fprintf(progress_, "\r%78s\r", "");
    std::fflush(progress_);
    std::fprintf(messages_, "%s: %s\n", name_.c_str(), text.c_str());
    std::fflush(messages_);
    Draw(shown_);
    return;
  }
  // The line end goes out with the message, and clearing lineOpen_ keeps the next message from
  // adding another.
  std::fprintf(messages_, "%s%s: %s\n", lineOpen_ ? "\n" : "", name_.c_str(), text.c_str());
  std::fflush(messages_);
  lineOpen_ = false;
}

void Console::Fatal(const std::string& text) {
  std::fflush(progress_);
  std::fprintf(messages_, "\n%s: %s\n", name_.c_str(), text.c_str());
  std::fflush(messages_);
  lineOpen_ = false;
}

void Console::InternalError(const std::string& reason) {
  std::fputs("\nInternal error occured\n", progress_);
  std::fflush(progress_);
  // Cleared before Message is called, so that the reason neither redraws the old progress text nor
  // gets an extra line end.
  lineOpen_ = false;
  if (!reason.empty()) Message(reason);
}

void Console::Warning(const std::string& text) {
  if (level_ != Level::ErrorsOnly) Message(text);
}

}  // namespace tvsched
