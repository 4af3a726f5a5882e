/*
 * Turns UTF-8 text into CP1251. ASCII text is returned as it is; other text goes through iconv,
 * and each character iconv stops at is replaced from the letter tables or by "?". The variant
 * without controls filters the text first, and only when a scan finds a control in it.
 */
#include "text/narrow_text.h"

#include <algorithm>
#include <cstring>

#include "text/iconv_handle.h"
#include "text/utf8.h"

namespace tvsched {

namespace {

// Base letters of U+00C0..U+00FF and U+0100..U+017F; "?" where no single letter is close.
constexpr std::string_view kLatin1Letters =
    "AAAAAA?CEEEEIIIIDNOOOOOxOUUUUY??aaaaaa?ceeeeiiiidnooooo?ouuuuy?y";
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKkkLlLlLlLlLlNnNnNnnNn"
    "OoOoOo??RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// The tables are indexed by distance from the start of their range, so their lengths must match
// the ranges exactly. U+00E9 is entry 0x29 of the first, "e"; U+0160 is entry 0x60 of the second,
// "S".
static_assert(kLatin1Letters.size() == 0x100 - 0xC0);
static_assert(kLatinExtendedA.size() == 0x180 - 0x100);

char CloseCharacter(char32_t cp) {
  if (cp >= 0xC0 && cp < 0x100) return kLatin1Letters[cp - 0xC0];
  if (cp >= 0x100 && cp < 0x180) return kLatinExtendedA[cp - 0x100];
  return '?';
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsControl(char32_t c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F);
}

bool HasControl(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // Bytes from 0x80 up cannot be judged alone, as 0x85 may be the second byte of a Cyrillic
    // letter. The C1 controls are written C2 80 to C2 9F, hence the test of a pair below.
    if (IsControl(c) && c < 0x80) return true;
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ToNarrowWithoutControls(std::string_view utf8) {
  if (!HasControl(utf8)) return ToNarrow(utf8);
  std::string kept;
  ForEachCharacter(utf8, [&](char32_t c, std::string_view bytes) {
    if (c == 0 || !IsControl(c)) kept.append(bytes);  // the zero ends the text, as ToNarrow reads
  });
  return ToNarrow(kept);
}

std::string ToNarrow(std::string_view utf8) {
  const void* zero = std::memchr(utf8.data(), 0, utf8.size());
  if (zero)
    utf8 = utf8.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - utf8.data()));
  if (IsAscii(utf8)) return std::string(utf8);

  thread_local IconvHandle converter("CP1251", "UTF-8");
  std::string narrow;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    pos += converter.ConvertAppend(utf8.substr(pos), narrow);
    // NextCodePoint also moves pos past the character replaced. For "aéb", iconv takes "a", the é
    // becomes "e", and the next round takes "b". Invalid bytes read as U+FFFD and so become "?".
    if (pos < utf8.size()) narrow += CloseCharacter(NextCodePoint(utf8, pos));
  }
  return narrow;
}

}  // namespace tvsched
