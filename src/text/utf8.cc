/*
 * Decodes, checks, writes and repairs UTF-8. DecodeSequence holds the rules for what is valid, and
 * the reading functions share it, so they agree on where an invalid sequence starts and how much
 * of it to pass over.
 */
#include "text/utf8.h"

namespace tvsched {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Returns the length of the valid sequence at text[pos] (0 when invalid) and its value; `prefix`
// gets the length of the invalid prefix to pass over when it is invalid.
std::size_t DecodeSequence(std::string_view text, std::size_t pos, char32_t& value,
                           std::size_t& prefix) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const std::size_t left = text.size() - pos;
  const unsigned char lead = byte(0);
  // At least one byte is passed over, so a caller that skips the prefix cannot stand still.
  prefix = 1;
  if (lead < 0x80) {
    value = lead;
    return 1;
  }
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    // The limits on the second byte keep out what the lead alone would let through: after E0 and
    // F0, values that fit a shorter form; after ED, the surrogates; after F4, values above
    // U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // These are continuation bytes without a lead, C0 and C1, which could only start overlong
    // forms, and F5 to FF.
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= left) return 0;
    const unsigned char next = byte(i);
    if (i == 1 ? (next < low || next > high) : !IsContinuation(next)) return 0;
    // Each byte adds six bits: D0 96 starts as 0x10 and becomes 0x10 << 6 | 0x16, which is U+0416.
    value = (value << 6) | (next & 0x3F);
    // The prefix grows only with accepted bytes. In E2 82 41 it stops at 2, so E2 82 is passed
    // over as one and 41 is read next as "A".
    prefix = i + 1;
  }
  return length;
}

}  // namespace

char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  char32_t value = 0;
  std::size_t prefix = 1;
  const std::size_t length = DecodeSequence(text, pos, value, prefix);
  if (length == 0) {
    pos += prefix;
    return kReplacementCharacter;
  }
  pos += length;
  return value;
}

// The caller must pass a valid code point, as surrogates and too large values are not checked for.
// U+20AC takes the three-byte form: E2 82 AC.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t ValidUtf8Prefix(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    char32_t value;
    std::size_t prefix;
    const std::size_t length = DecodeSequence(text, pos, value, prefix);
    // pos stays at the start of the invalid sequence, which is where AppendRepairedUtf8 goes on.
    if (length == 0) break;
    pos += length;
  }
  return pos;
}

void AppendRepairedUtf8(std::string_view bytes, std::string& out) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t valid = ValidUtf8Prefix(bytes.substr(pos));
    out.append(bytes.data() + pos, valid);
    pos += valid;
    // The valid run has just ended here, so NextCodePoint gives U+FFFD and passes over the bad
    // bytes: 41 FF 42 becomes "A", U+FFFD, "B".
    if (pos < bytes.size()) AppendUtf8(NextCodePoint(bytes, pos), out);
  }
}

}  // namespace tvsched
