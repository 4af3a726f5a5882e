/*
 * Finds the character set a page declares and converts the page's bytes to UTF-8. A label is cut
 * out of the Content-Type or a meta tag, checked, and mapped to a name for iconv; DecodePage then
 * converts with a decoder kept for each thread and name. UTF-8 pages skip iconv and are only
 * repaired.
 */
#include "text/code_page.h"

#include <map>

#include "text/iconv_handle.h"
#include "text/utf8.h"
#include "util/ascii.h"

namespace tvsched {

namespace {

// Takes lowered text only, since capitals are refused. So is "/", which means a label cannot carry
// an iconv suffix such as "//IGNORE".
bool IsLabelCharacter(char c) {
  return IsAsciiLower(c) || IsAsciiDigit(c) || c == '-' || c == '_' || c == '.' || c == ':';
}

// A declared label as iconv names it; the labels browsers read otherwise are read their way.
std::string CharsetForLabel(std::string_view label) {
  const std::string lower = AsciiLowered(label);
  if (lower.empty() || lower.size() > 40) return {};
  for (char c : lower) {
    if (!IsLabelCharacter(c)) return {};
  }
  if (lower == "utf-8" || lower == "utf8" || lower == "unicode-1-1-utf-8") return "UTF-8";
  if (lower == "windows-1251" || lower == "cp1251" || lower == "x-cp1251") return "CP1251";
  if (lower == "iso-8859-1" || lower == "latin1" || lower == "us-ascii" || lower == "ascii") {
    return "CP1252";
  }
  // Other labels go on unchecked: whether iconv knows the name shows only when DecodePage opens a
  // decoder.
  return AsciiUppered(lower);
}

// The value after "charset=" at `pos` (just past the word), up to a quote, blank, ";" or ">".
std::string_view CharsetValue(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsAsciiBlank(text[pos])) ++pos;
  if (pos >= text.size() || text[pos] != '=') return {};
  ++pos;
  while (pos < text.size() && IsAsciiBlank(text[pos])) ++pos;
  if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) ++pos;
  const std::size_t start = pos;
  // A closing quote is not required, as the end of the text ends the value too: both
  // charset="koi8-r" and charset=koi8-r; give koi8-r.
  while (pos < text.size() && text[pos] != '"' && text[pos] != '\'' && text[pos] != ' ' &&
         text[pos] != ';' && text[pos] != '>' && text[pos] != '\t') {
    ++pos;
  }
  return text.substr(start, pos - start);
}

// `lower` must be `text` lowered byte for byte, because the position found in one is used in the
// other. Only the first "charset" is tried.
std::string_view FindCharset(std::string_view text, std::string_view lower) {
  constexpr std::string_view kWord = "charset";
  const std::size_t at = lower.find(kWord);
  if (at == std::string_view::npos) return {};
  return CharsetValue(text, at + kWord.size());
}

IconvHandle& DecoderFor(const std::string& charset) {
  // A descriptor carries conversion state, so each thread has its own. A handle that failed to
  // open is kept too, and the name is not tried again. The reference stays good as the map grows,
  // since map elements do not move.
  thread_local std::map<std::string, IconvHandle> decoders;
  auto it = decoders.find(charset);
  if (it == decoders.end()) {
    it = decoders.emplace(charset, IconvHandle("UTF-8", charset.c_str())).first;
  }
  return it->second;
}

}  // namespace

std::string CharsetName(CodePage codePage) {
  switch (codePage) {
    case CodePage::Ansi:
      return "CP1251";
    case CodePage::Oem:
      return "CP866";
    case CodePage::Utf8:
      break;
  }
  return "UTF-8";
}

std::string DeclaredCharset(std::string_view contentType, std::string_view page) {
  // The Content-Type wins over the page's own tags. The lowered copy is a temporary, but the view
  // found points into contentType.
  if (std::string charset = CharsetForLabel(FindCharset(contentType, AsciiLowered(contentType)));
      !charset.empty()) {
    return charset;
  }
  const std::string_view head = page.substr(0, 1024);
  const std::string lower = AsciiLowered(head);
  for (std::size_t at = lower.find("<meta"); at != std::string::npos;
       at = lower.find("<meta", at + 1)) {
    const std::size_t end = lower.find('>', at);
    // A tag cut off by the end of the head is searched up to that end.
    const std::size_t length = (end == std::string::npos ? lower.size() : end) - at;
    const std::string_view tag = head.substr(at, length);
    if (std::string charset =
            CharsetForLabel(FindCharset(tag, std::string_view(lower).substr(at, length)));
        !charset.empty()) {
      return charset;
    }
  }
  return {};
}

bool DecodesUnchanged(std::string_view bytes, const std::string& charset) {
  return charset == "UTF-8" && ValidUtf8Prefix(bytes) == bytes.size();
}

bool DecodePage(std::string_view bytes, const std::string& charset, std::string& utf8) {
  if (charset == "UTF-8") {
    AppendRepairedUtf8(bytes, utf8);
    return true;
  }
  IconvHandle& decoder = DecoderFor(charset);
  if (!decoder.valid()) return false;
  std::size_t pos = 0;
  // Each round moves on by at least one byte, so the loop ends even when nothing converts. In
  // CP1251 the bytes 41 98 42 give "A", then U+FFFD for the undefined 98, then "B".
  while (pos < bytes.size()) {
    pos += decoder.ConvertAppend(bytes.substr(pos), utf8);
    if (pos < bytes.size()) {  // a byte the character set leaves undefined
      AppendUtf8(kReplacementCharacter, utf8);
      ++pos;
    }
  }
  return true;
}

}  // namespace tvsched
