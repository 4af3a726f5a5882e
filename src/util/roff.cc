/*
 * Escapes plain text for roff in a single pass.
 */
#include "util/roff.h"

namespace tvsched {

std::string RoffText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // At a line start these two would begin a roff request; the zero-width "\&" prevents that.
    if ((i == 0 || text[i - 1] == '\n') && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tvsched
