#include "app/console.h"

namespace tvsched {

void Console::Progress(const std::string& text) {
  if (quiet_) return;
  const int printed = std::fprintf(progress_, "\r%s", text.c_str());
  // A line longer than 78 columns gets the blanks by which it overshoots, as it always has.
  if (printed != 0) std::fprintf(progress_, "%*s", 79 - printed, "");
  std::fflush(progress_);
  lineOpen_ = true;
}

void Console::EndLine() {
  if (!lineOpen_ && quiet_) return;
  std::fputs("\n", progress_);
  std::fflush(progress_);
  lineOpen_ = false;
}

void Console::Message(const std::string& text) {
  std::fflush(progress_);
  std::fprintf(stderr, "%stvsched: %s\n", lineOpen_ ? "\n" : "", text.c_str());
  std::fflush(stderr);
  lineOpen_ = false;
}

void Console::Warning(const std::string& text) {
  if (!quiet_) Message(text);
}

void Console::Line(const std::string& text) {
  if (quiet_) return;
  std::fprintf(progress_, "%s%s\n", lineOpen_ ? "\n" : "", text.c_str());
  std::fflush(progress_);
  lineOpen_ = false;
}

}  // namespace tvsched
