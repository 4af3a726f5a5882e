#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tvsched {

// Character classes and case of ASCII alone, whatever the locale: bytes from 0x80 up are never
// letters, digits or spaces here, and keep their case.

constexpr bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiLetter(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetterOrDigit(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
constexpr bool IsAsciiHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A control character: below the space, or DEL.
constexpr bool IsAsciiControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A blank: space or tab.
constexpr bool IsAsciiBlank(char c) { return c == ' ' || c == '\t'; }
// White space as the C library's formatted input reads it: blank, line feed, vertical tab, form
// feed, carriage return.
constexpr bool IsAsciiSpace(char c) {
  return IsAsciiBlank(c) || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// White space as HTML reads it: that of the C library but the vertical tab.
constexpr bool IsHtmlSpace(char c) { return IsAsciiSpace(c) && c != '\v'; }

constexpr char AsciiLower(char c) { return IsAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
std::string AsciiLowered(std::string_view text);
std::string AsciiUppered(std::string_view text);

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

}  // namespace tvsched
