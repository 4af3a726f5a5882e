/*
 * Checks that WholeNumber accepts plain digits alone, and only within a range that includes both
 * ends.
 */
#include "util/whole_number.h"

#include <gtest/gtest.h>

namespace tvsched {
namespace {

TEST(WholeNumberTest, DigitsWithinTheRangeOnly) {
  const struct {
    const char* text;
    std::optional<std::int64_t> value;
  } kCases[] = {
      {"0", 0},     {"7", 7},
      {"007", 7},   {"16", 16},
      {"17", {}},   {"", {}},
      {"-1", {}},   {"+3", {}},
      {" 3", {}},   {"3 ", {}},
      {"1.5", {}},  {"2G", {}},
      {"0x10", {}}, {"99999999999999999999", {}},
  };
  // 16 is the last value let in; twenty nines would not even fit an int64_t.
  for (const auto& c : kCases) EXPECT_EQ(WholeNumber(c.text, 0, 16), c.value) << c.text;
  // Good digits, but below the lower bound.
  EXPECT_EQ(WholeNumber("0", 1, 16), std::nullopt);
}

}  // namespace
}  // namespace tvsched
