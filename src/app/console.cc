/*
 * Draws a progress line in place and puts messages on stderr without mixing the two. Progress
 * records the text and that a line is open; Message relies on both to clear and redraw it on a
 * terminal, or to break the line elsewhere.
 */
#include "app/console.h"

#include <unistd.h>

namespace tvsched {

Console::Console(std::FILE* progress, Level level)
    : progress_(progress), level_(level), terminal_(isatty(fileno(progress)) == 1) {}

void Console::Draw(const std::string& text) {
  // The count includes the "\r": 10 characters give 11, then 68 blanks, 78 columns in all.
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
    std::fprintf(stderr, "tvsched: %s\n", text.c_str());
    std::fflush(stderr);
    // The line is back on the screen, so lineOpen_ stays true.
    Draw(shown_);
    return;
  }
  std::fprintf(stderr, "%stvsched: %s\n", lineOpen_ ? "\n" : "", text.c_str());
  std::fflush(stderr);
  lineOpen_ = false;
}

void Console::Warning(const std::string& text) {
  if (level_ != Level::ErrorsOnly) Message(text);
}

}  // namespace tvsched
