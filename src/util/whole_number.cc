/*
 * Parses a bounded decimal number strictly.
 */
#include "util/whole_number.h"

#include <charconv>

namespace tvsched {

std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t least,
                                        std::int64_t most) {
  // from_chars would take a leading minus, so a digit is required first.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow sets `status`; a tail, as in "12x", leaves `end` short.
  if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < least || value > most) return std::nullopt;
  return value;
}

}  // namespace tvsched
