#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tvsched {

// The value of `text` when it is a whole number from `least` to `most`, written with decimal
// digits only (no sign, no blank); none for anything else.
std::optional<std::int64_t> WholeNumber(std::string_view text, std::int64_t least,
                                        std::int64_t most);

}  // namespace tvsched
