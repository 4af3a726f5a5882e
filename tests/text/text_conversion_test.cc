/*
 * Checks the conversions between UTF-8 and the narrow code pages, and the short form of a text
 * shown on the console. The tables pair input bytes with the exact bytes expected, so most letters
 * are written as hex escapes. The console tests also need a UTF-8 locale, which their fixture sets
 * and takes back.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "page/page_dump.h"
#include "text/code_page.h"
#include "text/narrow_text.h"

namespace tvsched {
namespace {

TEST(ToNarrowTest, ConvertsToCp1251) {
  // One question mark replaces a whole character, not each of its bytes: the four-byte smile gives
  // a single one.
  const struct {
    std::string utf8;
    std::string narrow;
  } kCases[] = {
      {"plain ASCII", "plain ASCII"},
      {"", ""},
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x91",
       "\xCF\xF0\xE8\xE2\xE5\xF2 \xB8"},
      {"\xC2\xAB\xE2\x80\x94\xC2\xBB \xE2\x84\x96", "\xAB\x97\xBB \xB9"},  // «—» №
      {"Caf\xC3\xA9 \xC5\xA0koda \xC3\x86", "Cafe Skoda ?"},               // close letters
      {"smile \xF0\x9F\x98\x80 \xE4\xB8\xAD!", "smile ? ?!"},              // none close
      {std::string("cut\0here", 8), "cut"},                                // a zero ends it
      {"bad \xFF byte", "bad ? byte"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ToNarrow(c.utf8), c.narrow) << c.utf8;
}

// What reaches the files a person reads has no control character that a terminal acts on.
TEST(ToNarrowTest, WithoutControlsKeepsTabAndLineEnds) {
  // Only the control characters go, not the sequence they begin: without its escape byte, [2J
  // stays as plain text.
  const struct {
    std::string utf8;
    std::string narrow;
  } kCases[] = {
      {"plain \xD0\xAF", "plain \xDF"},
      {"\x1B[2J\x1B]0;title\x07 \x0B\x0C\x7F", "[2J]0;title "},
      {"tab\tline\ncr\rend", "tab\tline\ncr\rend"},
      {"c1 \xC2\x9B"
       "31m \xC2\x85 \xC2\x80\xC2\x9F \xC2\xA0",
       "c1 31m   \xA0"},
      {std::string("cut\0\x1Bhere", 9), "cut"},  // a zero still ends it
      {"bad \xC2 byte", "bad ? byte"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ToNarrowWithoutControls(c.utf8), c.narrow) << c.utf8;
}

TEST(DecodePageTest, ReplacesWhatTheCodePageLacks) {
  // A stray 80 or a cut-off E2 82 gives one replacement character, the encoded surrogate ED A0 80
  // three. The literals are split because b and c would be read as further hex digits.
  const struct {
    std::string bytes;
    CodePage codePage;
    std::string utf8;
  } kCases[] = {
      {"ok \xD0\xAF", CodePage::Utf8, "ok \xD0\xAF"},
      {"a\x80"
       "b\xE2\x82"
       "c\xED\xA0\x80",
       CodePage::Utf8,
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xDF\x98!", CodePage::Ansi, "\xD0\xAF\xEF\xBF\xBD!"},  // 0x98 is not in CP1251
      {"\x9F", CodePage::Oem, "\xD0\xAF"},
  };
  for (const auto& c : kCases) {
    std::string utf8;
    DecodePage(c.bytes, CharsetName(c.codePage), utf8);
    EXPECT_EQ(utf8, c.utf8) << c.bytes;
  }
}

class ConsoleTextTest : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_CTYPE, "C.UTF-8"); }
  // The locale belongs to the whole process, so later tests would otherwise run under C.UTF-8.
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

TEST_F(ConsoleTextTest, ShowsAHundredCharactersWholeAndControlsAsBackslash) {
  const std::string cyrillic99 = [] {
    std::string text;
    for (int i = 0; i < 99; ++i) text += "\xD0\xAF";
    return text;
  }();
  // Each control character becomes one bare backslash; the f and t after it are the first letters
  // of feed and tab.
  EXPECT_EQ(ConsoleText("line\nfeed\ttab \"q\""), "line\\feed\\tab \"q\"");
  EXPECT_EQ(ConsoleText(cyrillic99), cyrillic99);
  // The limit counts characters, not bytes: 99 two-byte letters and a four-byte one make 100, all
  // shown, and the dots already follow.
  EXPECT_EQ(ConsoleText(cyrillic99 + "\xF0\x9F\x98\x80"), cyrillic99 + "\xF0\x9F\x98\x80... ");
  EXPECT_EQ(ConsoleText(std::string(150, 'x')), std::string(100, 'x') + "... ");
  EXPECT_EQ(ConsoleText(std::string("ab\0cd", 5)), "ab");
}

}  // namespace
}  // namespace tvsched
