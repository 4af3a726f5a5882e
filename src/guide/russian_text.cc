/*
 * Case mapping, decoding and blank handling for UTF-8 text in Latin and Russian letters. Case and
 * letter tests work on single code points, and the string functions walk the UTF-8 and apply them
 * character by character. ComparedText chains two of these steps, OneLineText and then Folded, to
 * make the key by which texts are matched.
 */
#include "guide/russian_text.h"

#include "text/utf8.h"
#include "util/trim.h"

namespace tvsched {

namespace {

char32_t Lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;  // А-Я
  // This row lies 0x50 below its small letters, not 0x20: Ё is 0x0401 and becomes 0x0451.
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;  // Ѐ-Џ, Ё among them
  return c;
}

char32_t Upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;  // а-я
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;  // ѐ-џ, ё among them
  return c;
}

// Spaces that the pages write for layout: no-break, thin and the like.
bool IsSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

// One character always gives one character, so a folded UTF-32 text keeps its length, and the
// label lengths that ReadLabelled finds in it also cut the unfolded sentence. Lower runs first, so
// Ё becomes ё and then е.
char32_t FoldedChar(char32_t c) {
  c = Lower(c);
  return c == 0x0451 ? 0x0435 : c;  // ё as е
}

std::string Folded(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) AppendUtf8(FoldedChar(NextCodePoint(text, pos)), folded);
  return folded;
}

std::u32string Decoded(std::string_view text) {
  std::u32string decoded;
  decoded.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) decoded += NextCodePoint(text, pos);
  return decoded;
}

std::string Encoded(std::u32string_view text) {
  std::string encoded;
  // Russian letters take two bytes each in UTF-8.
  encoded.reserve(text.size() * 2);
  for (const char32_t c : text) AppendUtf8(c, encoded);
  return encoded;
}

std::string WithFirstLetterAs(std::string_view text, std::string_view model) {
  std::size_t modelEnd = 0;
  std::size_t textEnd = 0;
  // An empty text gives 0, which is no letter, so `text` comes back unchanged.
  const char32_t first = model.empty() ? 0 : NextCodePoint(model, modelEnd);
  const char32_t letter = text.empty() ? 0 : NextCodePoint(text, textEnd);
  if (!IsLetter(first) || !IsLetter(letter)) return std::string(text);
  std::string written;
  AppendUtf8(IsUpperLetter(first) ? Upper(letter) : Lower(letter), written);
  written.append(text.substr(textEnd));
  return written;
}

bool IsUpperLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 0x0400 && c <= 0x042F); }

bool IsLetter(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x0400 && c <= 0x04FF);
}

std::string OneLineText(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  bool blank = false;
  ForEachCharacter(text, [&](char32_t c, std::string_view bytes) {
    if (IsSpace(c) || c == '\n' || c == '\r') {
      blank = true;
      return;
    }
    // A blank is written only once a later character follows it, which drops those at both ends
    // and joins runs.
    if (blank && !line.empty()) line += ' ';
    blank = false;
    line.append(bytes);
  });
  return line;
}

std::string ComparedText(std::string_view text) {
  std::string compared = Folded(OneLineText(text));
  // Only the length of the trimmed view is used, to cut the string in place: "Ура!.." becomes
  // "ура".
  compared.resize(TrimmedEnd(std::string_view(compared), ".!").size());
  return compared;
}

std::string CleanText(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  ForEachCharacter(text, [&](char32_t c, std::string_view bytes) {
    // Dropping the carriage return leaves a CRLF as one line feed. Unlike in OneLineText, runs of
    // spaces keep their length.
    if (c == '\r') return;
    if (IsSpace(c)) {
      clean += ' ';
    } else {
      clean.append(bytes);
    }
  });
  return std::string(Trimmed(std::string_view(clean), " \n"));
}

}  // namespace tvsched
