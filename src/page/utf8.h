#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tvsched {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the character that starts at text[pos] and moves pos past it. A byte sequence that is
// not valid UTF-8 gives U+FFFD for its longest invalid prefix (at least one byte), as browsers do.
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

void AppendUtf8(char32_t codePoint, std::string& out);

// The length of the longest prefix of `text` that is valid UTF-8.
std::size_t ValidUtf8Prefix(std::string_view text);

// Appends `bytes` to `out`, each invalid sequence replaced by U+FFFD.
void AppendRepairedUtf8(std::string_view bytes, std::string& out);

}  // namespace tvsched
