#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tvsched {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the character that starts at text[pos] and moves pos past it. A byte sequence that is
// not valid UTF-8 gives U+FFFD for its longest invalid prefix (at least one byte), as browsers do.
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

// Calls `each(codePoint, bytes)` for each character of `text` in turn, `bytes` being the UTF-8
// it is written in (NextCodePoint's reading: an invalid sequence is one U+FFFD).
template <typename Each>
void ForEachCharacter(std::string_view text, Each&& each) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t codePoint = NextCodePoint(text, pos);
    each(codePoint, text.substr(start, pos - start));
  }
}

void AppendUtf8(char32_t codePoint, std::string& out);

// The length of the longest prefix of `text` that is valid UTF-8.
std::size_t ValidUtf8Prefix(std::string_view text);

// Appends `bytes` to `out`, each invalid sequence replaced by U+FFFD.
void AppendRepairedUtf8(std::string_view bytes, std::string& out);

}  // namespace tvsched
