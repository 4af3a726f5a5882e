#pragma once

#include <string>
#include <string_view>

namespace tvsched {

// The character sets a caller may ask a page to be read in.
enum class CodePage {
  Utf8,
  Ansi,  // CP1251, the ANSI code page of Cyrillic systems
  Oem,   // CP866, the OEM code page of Cyrillic systems
};

// The name iconv knows the code page by: "UTF-8", "CP1251", "CP866".
std::string CharsetName(CodePage codePage);

// The character set a page declares for itself: the charset parameter of its Content-Type, or
// else a meta charset in its first 1,024 bytes. Given as the name iconv knows it by ("UTF-8",
// "CP1251", ...), or empty when the page declares none or a name that is no character set.
std::string DeclaredCharset(std::string_view contentType, std::string_view page);

// Converts page bytes in `charset` to UTF-8 text for the parser, appending to `utf8`. Bytes that
// are not valid in the character set become U+FFFD. False, with nothing appended, when iconv
// does not know the character set.
bool DecodePage(std::string_view bytes, const std::string& charset, std::string& utf8);

// True when DecodePage would give the bytes unchanged, so that they can be parsed as they are.
bool DecodesUnchanged(std::string_view bytes, const std::string& charset);

}  // namespace tvsched
