#pragma once

#include <string>
#include <string_view>

namespace tvsched {

// Small helpers for the Russian texts of the pages (UTF-8).

// Lower case for Latin and Cyrillic letters, "ё" as "е": the form in which texts are compared.
std::string Folded(std::string_view text);
char32_t FoldedChar(char32_t c);

std::u32string Decoded(std::string_view text);
std::string Encoded(std::u32string_view text);

// `text` with its first letter in the case of the first letter of `model` ("Сериал" after
// "драма" is "сериал"); as it is when either does not open with a Latin or Cyrillic letter.
std::string WithFirstLetterAs(std::string_view text, std::string_view model);

// Whether the character is an upper-case Latin or Cyrillic letter.
bool IsUpperLetter(char32_t c);

// Whether the character is a Latin or Cyrillic letter.
bool IsLetter(char32_t c);

// The text with every kind of blank (no-break, thin, tab, line end) as a plain space, runs of
// them as one, and none at either end.
std::string OneLineText(std::string_view text);

// The text as lines and names are compared: OneLineText, Folded, without the full stops and
// exclamation marks that end it.
std::string ComparedText(std::string_view text);

// The text without blanks at either end, and without the no-break and other spaces inside it
// turned to plain ones; line ends stay.
std::string CleanText(std::string_view text);

}  // namespace tvsched
