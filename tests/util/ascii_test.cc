/*
 * Checks the ASCII character classes, case changes, comparisons and trimming, mostly with tables
 * whose rows hold an input and the expected results. Each loop passes a row through all the
 * functions it concerns and prints the input on failure, so a new case needs only a new row. Bytes
 * outside ASCII appear throughout, because they must pass unchanged and belong to no class.
 */
#include "util/ascii.h"

#include <gtest/gtest.h>

#include "util/trim.h"

namespace tvsched {
namespace {

// Bytes from 0x80 up are letters of CP1251 or parts of UTF-8 characters: never ASCII letters,
// digits or spaces, and their case is left alone ("\xC0" is CP1251's "А", "\xE0" its "а").
TEST(AsciiTest, CharacterClassesAreOfAsciiAlone) {
  const struct {
    char c;
    bool letter, digit, hex, blank, space, htmlSpace;
  } kCases[] = {
      {'a', true, false, true, false, false, false},
      {'Z', true, false, false, false, false, false},
      {'7', false, true, true, false, false, false},
      {'F', true, false, true, false, false, false},
      {'g', true, false, false, false, false, false},
      {' ', false, false, false, true, true, true},
      {'\t', false, false, false, true, true, true},
      {'\n', false, false, false, false, true, true},
      {'\v', false, false, false, false, true, false},
      {'\f', false, false, false, false, true, true},
      {'\r', false, false, false, false, true, true},
      {'\0', false, false, false, false, false, false},
      {'_', false, false, false, false, false, false},
      {'\xC0', false, false, false, false, false, false},
      {'\xA0', false, false, false, false, false, false},
  };
  for (const auto& c : kCases) {
    // Going through unsigned char prints 0xC0 as 192 even where char is signed, and as a number
    // because many of these characters cannot be printed.
    const int code = static_cast<unsigned char>(c.c);
    EXPECT_EQ(IsAsciiLetter(c.c), c.letter) << code;
    EXPECT_EQ(IsAsciiDigit(c.c), c.digit) << code;
    // This class has no column of its own: it must be exactly the letters and the digits together.
    EXPECT_EQ(IsAsciiLetterOrDigit(c.c), c.letter || c.digit) << code;
    EXPECT_EQ(IsAsciiHexDigit(c.c), c.hex) << code;
    EXPECT_EQ(IsAsciiBlank(c.c), c.blank) << code;
    EXPECT_EQ(IsAsciiSpace(c.c), c.space) << code;
    EXPECT_EQ(IsHtmlSpace(c.c), c.htmlSpace) << code;
  }
}

// Bytes from 0x80 up are no controls here, whether char is signed or not.
TEST(AsciiTest, ControlsAreTheBytesBelowTheSpaceAndDel) {
  for (const char c : {'\0', '\t', '\n', '\x1B', '\x1F', '\x7F'}) {
    EXPECT_TRUE(IsAsciiControl(c)) << static_cast<int>(c);
  }
  // Where char is signed, 0x80 is -128 and so less than a space; a plain comparison would take it
  // for a control.
  for (const char c : {' ', '~', '\x80', '\x9F', '\xC0', '\xFF'}) {
    EXPECT_FALSE(IsAsciiControl(c)) << static_cast<int>(static_cast<unsigned char>(c));
  }
}

TEST(AsciiTest, CaseChangesAsciiLettersOnly) {
  EXPECT_EQ(AsciiLowered("Content-Type: TEXT/Html; Charset=UTF-8"),
            "content-type: text/html; charset=utf-8");
  // The characters @ and [ stand just before A and just after Z in ASCII, so they test the edges
  // of the letter range.
  EXPECT_EQ(AsciiUppered("tbody@[x]"), "TBODY@[X]");
  EXPECT_EQ(AsciiLowered("\xC0\xC1 \xD0\x9F"), "\xC0\xC1 \xD0\x9F");  // CP1251 and UTF-8
  EXPECT_EQ(AsciiUppered("\xE0\xE1"), "\xE0\xE1");
}

TEST(AsciiTest, ComparesIgnoringAsciiCase) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
    bool startsWith;  // a starts with b
  } kCases[] = {
      {"HREF", "href", true, true},
      {"Https://x", "https://", false, true},
      {"http", "https", false, false},
      {"", "", true, true},
      {"abc", "", false, true},
      {"\xC0", "\xE0", false, false},  // "А" and "а" of CP1251 differ by the ASCII case bit
      {"[", "{", false, false},        // and so do these
      {"hd.gif", "HD", false, true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    // Equality must hold in both directions, but a prefix need not: "hd.gif" starts with "HD", not
    // the reverse. A prefix longer than the text, as "https" for "http", does not match, while an
    // empty one matches any text here.
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " " << c.a;
    EXPECT_EQ(StartsWithIgnoringAsciiCase(c.a, c.b), c.startsWith) << c.a << " " << c.b;
  }
}

TEST(TrimTest, TrimsTheSetAtEitherEnd) {
  const struct {
    std::string_view text;
    // The set is a list of single characters, not a string to match: ".!" takes both marks off
    // "Title!." although they stand there in the other order. An empty set trims nothing.
    std::string_view set;
    std::string_view start, end, both;
  } kCases[] = {
      {"  a b  ", " ", "a b  ", "  a b", "a b"},
      {" \n x\n", " \n", "x\n", " \n x", "x"},
      {"   ", " ", "", "", ""},
      {"", " ", "", "", ""},
      {"Title!.", ".!", "Title!.", "Title", "Title"},
      {"x", "", "x", "x", "x"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TrimmedStart(c.text, c.set), c.start) << c.text;
    EXPECT_EQ(TrimmedEnd(c.text, c.set), c.end) << c.text;
    EXPECT_EQ(Trimmed(c.text, c.set), c.both) << c.text;
  }
  // Trimming works on UTF-32 text too, and the space between the two letters stays.
  EXPECT_EQ(Trimmed(std::u32string_view(U"  \u0416 \u0416 "), U" "), U"\u0416 \u0416");
}

}  // namespace
}  // namespace tvsched
