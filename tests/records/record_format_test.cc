/*
 * Encodes records, decodes the bytes and compares the result field by field, for each type in one
 * tuple of record types. Filling and comparing walk a record by reflection with Boost.PFR, so a
 * field added to a record is covered without a change here, as long as its type fits one of their
 * branches. The other tests pin the text that describes a record's shape and the input that
 * decoding must refuse.
 */
#include "records/record_format.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "records/records.h"
#include "sites/site_rules.h"

namespace tvsched {
namespace {

// Gives every field of a record a value of its own, none the default: texts with a NUL, Cyrillic
// and the field's number, numbers near their type's top, two elements in every list.
template <typename T>
void Fill(T& value, int& field) {
  // The count runs on through nested records and lists, so two texts of one record never carry the
  // same number.
  ++field;
  if constexpr (std::is_same_v<T, std::string>) {
    // Odd fields get 200 more bytes, so both short and long texts are encoded. The NUL is added as
    // a string of its own because a literal would end there.
    value = "field " + std::to_string(field) + std::string(1, '\0') + "Тест «" +
            std::string(static_cast<std::size_t>(200 * (field % 2)), 'x') + "»";
  } else if constexpr (std::is_same_v<T, bool>) {
    // bool is an integral type too, so this branch has to stand before the one for numbers.
    value = true;
  } else if constexpr (std::is_enum_v<T>) {
    value = static_cast<T>(1);
  } else if constexpr (std::is_integral_v<T>) {
    value = static_cast<T>(std::numeric_limits<T>::max() - static_cast<T>(field));
    if constexpr (std::is_signed_v<T>) {
      // Odd fields sit near the bottom of a signed type, even ones near the top: for 32 bits,
      // field 3 is -2147483645 and field 4 is 2147483643.
      if (field % 2) value = static_cast<T>(std::numeric_limits<T>::min() + field);
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    // A quarter is exact in binary, so the comparison with == after decoding is fair.
    value = field + 0.25;
  } else if constexpr (record_format::IsOptional<T>::value) {
    Fill(value.emplace(), field);
  } else if constexpr (record_format::IsVector<T>::value) {
    value.resize(2);
    for (auto& each : value) Fill(each, field);
  } else {
    boost::pfr::for_each_field(value, [&field](auto& each) { Fill(each, field); });
  }
}

// Declared ahead because Same and SameFields call each other.
template <typename T>
bool Same(const T& a, const T& b);

template <typename T, std::size_t... I>
bool SameFields(const T& a, const T& b, std::index_sequence<I...>) {
  return (Same(boost::pfr::get<I>(a), boost::pfr::get<I>(b)) && ...);
}

// Field by field, nested records and lists included.
template <typename T>
bool Same(const T& a, const T& b) {
  if constexpr (record_format::IsVector<T>::value) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!Same(a[i], b[i])) return false;
    }
    return true;
  } else if constexpr (record_format::IsOptional<T>::value) {
    // The second half is reached only when both hold a value or neither does, so b is not
    // dereferenced empty.
    return a.has_value() == b.has_value() && (!a || Same(*a, *b));
  } else if constexpr (record_format::IsRecord<T>) {
    return SameFields(a, b, std::make_index_sequence<boost::pfr::tuple_size_v<T>>{});
  } else {
    return a == b;
  }
}

// Every record a reader gives, and the records of a run.
using Records = std::tuple<std::vector<ChannelListing>, DaySchedule, Announce, SiteDayPage,
                           SiteTelecastPage, ChannelDay, SiteDay>;

template <typename T>
void CheckRoundTrip() {
  SCOPED_TRACE(RecordShape<T>());
  T filled{};
  int field = 0;
  Fill(filled, field);
  // Guards the check itself: a filled record equal to the default would also pass if decoding did
  // nothing.
  EXPECT_FALSE(Same(filled, T{}));
  const std::string bytes = EncodeRecords(filled);
  T read{};
  ASSERT_TRUE(DecodeRecords(bytes, read));
  EXPECT_TRUE(Same(read, filled));
  EXPECT_TRUE(Same(T{}, [] {
    T empty{};
    EXPECT_TRUE(DecodeRecords(EncodeRecords(T{}), empty));
    return empty;
  }()));

  // Bytes cut short, or with more after them, are not records.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    // Each shorter prefix must fail, the empty one included, so decoding has to notice a missing
    // end at any byte.
    T cut{};
    EXPECT_FALSE(DecodeRecords(std::string_view(bytes).substr(0, size), cut)) << size;
  }
  EXPECT_FALSE(DecodeRecords(bytes + '\0', read));
}

TEST(RecordFormatTest, EveryFieldOfEveryRecordComesBackAsItWent) {
  // The tuple's values serve only to carry their types into the template.
  std::apply([](auto... records) { (CheckRoundTrip<decltype(records)>(), ...); }, Records{});
}

TEST(RecordFormatTest, TheShapeNamesEveryFieldInOrder) {
  // A field added, moved or retyped in the record changes this text, so the expectation changes
  // with it.
  EXPECT_EQ(RecordShape<Programme>(), "{ssssi4b}");
  EXPECT_EQ(RecordShape<SiteDay>(), "{sei4[{ss[s]}]s}");
  EXPECT_EQ(RecordShape<std::optional<double>>(), "?d");
}

TEST(RecordFormatTest, NumbersThatDoNotFitTheirFieldAreNoRecords) {
  struct Small {
    std::uint8_t number;
  };
  Small read{};
  // A bare number is read here as a record of one field: 256 is one more than 8 bits hold, 255
  // just fits.
  EXPECT_FALSE(DecodeRecords(EncodeRecords(std::uint64_t{256}), read));
  EXPECT_TRUE(DecodeRecords(EncodeRecords(std::uint64_t{255}), read));
  EXPECT_EQ(read.number, 255);
  struct Flag {
    bool on;
  };
  Flag flag{};
  // A flag is 0 or 1; a byte of 2 is refused rather than taken as true.
  EXPECT_FALSE(DecodeRecords(std::string("\2"), flag));
  std::vector<std::string> texts;
  EXPECT_FALSE(DecodeRecords(std::string("\x7f"), texts));  // more elements than bytes
}

}  // namespace
}  // namespace tvsched
