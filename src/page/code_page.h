#pragma once

#include <string>
#include <string_view>

namespace tvsched {

// The code page numbers callers name, as on the system the program comes from.
inline constexpr int kCodePageAnsi = 0;      // CP1251, the ANSI code page of Cyrillic systems
inline constexpr int kCodePageOem = 1;       // CP866, the OEM code page of Cyrillic systems
inline constexpr int kCodePageUtf8 = 65001;  // UTF-8

// Converts page bytes in `codePage` to UTF-8 text for the parser, appending to `utf8`. Bytes that
// are not valid in the code page become U+FFFD. An unknown code page is read as UTF-8.
void DecodePage(std::string_view bytes, int codePage, std::string& utf8);

// True when DecodePage would give the bytes unchanged, so that they can be parsed as they are.
bool DecodesUnchanged(std::string_view bytes, int codePage);

}  // namespace tvsched
