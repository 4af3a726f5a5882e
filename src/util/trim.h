#pragma once

#include <string_view>
#include <type_traits>

namespace tvsched {

// `text` without the characters of `set` at its start, at its end, or at both: of bytes, of
// UTF-8 (with a set of ASCII characters) or of code points.
template <class Char>
constexpr std::basic_string_view<Char> TrimmedStart(
    std::basic_string_view<Char> text, std::type_identity_t<std::basic_string_view<Char>> set) {
  const std::size_t first = text.find_first_not_of(set);
  return first == text.npos ? text.substr(text.size()) : text.substr(first);
}

template <class Char>
constexpr std::basic_string_view<Char> TrimmedEnd(
    std::basic_string_view<Char> text, std::type_identity_t<std::basic_string_view<Char>> set) {
  const std::size_t last = text.find_last_not_of(set);
  return last == text.npos ? text.substr(0, 0) : text.substr(0, last + 1);
}

template <class Char>
constexpr std::basic_string_view<Char> Trimmed(
    std::basic_string_view<Char> text, std::type_identity_t<std::basic_string_view<Char>> set) {
  return TrimmedEnd(TrimmedStart(text, set), set);
}

}  // namespace tvsched
