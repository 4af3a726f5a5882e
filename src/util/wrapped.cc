/*
 * Fills lines greedily with words, counting columns instead of bytes.
 */
#include "util/wrapped.h"

namespace tvsched {

namespace {

std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts code points.
  for (char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

}  // namespace

std::string Wrapped(std::string_view first, std::string_view text, std::size_t width) {
  const std::size_t indent = Columns(first);
  std::string out(first);
  std::size_t used = indent;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(pos, end - pos);
    // Breaks only when the line already holds a word, so an overlong word never leaves an empty
    // line before it.
    if (used > indent && used + 1 + Columns(word) > width) {
      out += "\n" + std::string(indent, ' ');
      used = indent;
    } else if (used > indent) {
      out += ' ';
      ++used;
    }
    out += word;
    used += Columns(word);
    pos = end + 1;
  }
  return out + "\n";
}

}  // namespace tvsched
