#pragma once

#include <boost/pfr.hpp>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tvsched {

// The records a reader made of a page, as bytes that the page cache keeps beside the page.
//
// A record is any aggregate (see records.h): its fields are written in the order they are
// declared, found by Boost.PFR, so a field added to a record is written and read with no further
// line anywhere. Fields may be strings, whole numbers, bool, enums, double, std::optional and
// std::vector of those, and records again. The shape of the fields (RecordShape) is part of the
// key that the bytes are kept under, so bytes written for another shape are never read.
//
// Bump kRecordFormatVersion whenever a reader starts to read a page differently, or a field
// changes its meaning or trades places with one of the same type: records kept by an earlier
// version are then read anew from their pages.
inline constexpr int kRecordFormatVersion = 2;

namespace record_format {

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
constexpr bool IsRecord = std::is_aggregate_v<T> && !IsVector<T>::value && !std::is_array_v<T>;

inline void PutNumber(std::uint64_t number, std::string& out) {
  while (number >= 0x80) {
    out += static_cast<char>((number & 0x7F) | 0x80);
    number >>= 7;
  }
  out += static_cast<char>(number);
}

inline bool GetNumber(std::string_view& in, std::uint64_t& number) {
  number = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (in.empty()) return false;
    const auto byte = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    number |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return shift < 63 || byte <= 1;
  }
  return false;
}

template <typename T>
void Put(const T& value, std::string& out);
template <typename T>
bool Get(std::string_view& in, T& value);

template <typename T>
void Put(const T& value, std::string& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    PutNumber(value.size(), out);
    out += value;
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? '\1' : '\0';
  } else if constexpr (std::is_enum_v<T>) {
    Put(static_cast<std::underlying_type_t<T>>(value), out);
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    PutNumber(value, out);
  } else if constexpr (std::is_integral_v<T>) {
    const auto wide = static_cast<std::int64_t>(value);  // zigzag: small of either sign is short
    PutNumber((static_cast<std::uint64_t>(wide) << 1) ^ static_cast<std::uint64_t>(wide >> 63),
              out);
  } else if constexpr (std::is_same_v<T, double>) {
    PutNumber(std::bit_cast<std::uint64_t>(value), out);
  } else if constexpr (IsOptional<T>::value) {
    Put(value.has_value(), out);
    if (value) Put(*value, out);
  } else if constexpr (IsVector<T>::value) {
    PutNumber(value.size(), out);
    for (const auto& each : value) Put(each, out);
  } else {
    static_assert(IsRecord<T>, "a record field of a type the record format does not know");
    static_assert(boost::pfr::tuple_size_v<T> > 0, "a record without fields");
    boost::pfr::for_each_field(value, [&out](const auto& field) { Put(field, out); });
  }
}

template <typename T>
bool Get(std::string_view& in, T& value) {
  std::uint64_t number = 0;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!GetNumber(in, number) || number > in.size()) return false;
    value.assign(in.data(), number);
    in.remove_prefix(number);
    return true;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!GetNumber(in, number) || number > 1) return false;
    value = number == 1;
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> underlying{};
    if (!Get(in, underlying)) return false;
    value = static_cast<T>(underlying);
    return true;
  } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
    if (!GetNumber(in, number) || number != static_cast<std::uint64_t>(static_cast<T>(number))) {
      return false;
    }
    value = static_cast<T>(number);
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    if (!GetNumber(in, number)) return false;
    const auto wide = static_cast<std::int64_t>((number >> 1) ^ (~(number & 1) + 1));
    if (wide != static_cast<std::int64_t>(static_cast<T>(wide))) return false;
    value = static_cast<T>(wide);
    return true;
  } else if constexpr (std::is_same_v<T, double>) {
    if (!GetNumber(in, number)) return false;
    value = std::bit_cast<double>(number);
    return true;
  } else if constexpr (IsOptional<T>::value) {
    bool present = false;
    if (!Get(in, present)) return false;
    value.reset();
    return !present || Get(in, value.emplace());
  } else if constexpr (IsVector<T>::value) {
    // Every element takes at least one byte, so a count beyond the bytes left is damage.
    if (!GetNumber(in, number) || number > in.size()) return false;
    value.clear();
    value.resize(number);
    for (auto& each : value) {
      if (!Get(in, each)) return false;
    }
    return true;
  } else {
    bool whole = true;
    boost::pfr::for_each_field(value, [&](auto& field) { whole = whole && Get(in, field); });
    return whole;
  }
}

template <typename T>
std::string Shape() {
  if constexpr (std::is_same_v<T, std::string>) {
    return "s";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "b";
  } else if constexpr (std::is_enum_v<T>) {
    return "e" + Shape<std::underlying_type_t<T>>();
  } else if constexpr (std::is_integral_v<T>) {
    return (std::is_unsigned_v<T> ? "u" : "i") + std::to_string(sizeof(T));
  } else if constexpr (std::is_same_v<T, double>) {
    return "d";
  } else if constexpr (IsOptional<T>::value) {
    return "?" + Shape<typename T::value_type>();
  } else if constexpr (IsVector<T>::value) {
    return "[" + Shape<typename T::value_type>() + "]";
  } else {
    std::string shape = "{";
    boost::pfr::for_each_field(T{}, [&shape](const auto& field) {
      shape += Shape<std::remove_cvref_t<decltype(field)>>();
    });
    return shape + "}";
  }
}

}  // namespace record_format

// The bytes of `records`.
template <typename T>
std::string EncodeRecords(const T& records) {
  std::string out;
  record_format::Put(records, out);
  return out;
}

// Reads `records` from what EncodeRecords gave; false for bytes that are cut short, run on, or
// hold a value that does not fit.
template <typename T>
bool DecodeRecords(std::string_view bytes, T& records) {
  return record_format::Get(bytes, records) && bytes.empty();
}

// The types of the fields of T, in order, nested records included ("{ss}" for two strings).
template <typename T>
std::string RecordShape() {
  return record_format::Shape<T>();
}

}  // namespace tvsched
