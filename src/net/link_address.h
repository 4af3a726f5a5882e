#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tvsched {

// The absolute address that `reference` (an "src" or "href" as a page writes it) stands for on
// the page at `base`, as a browser resolves it; none unless it is an http or https address.
std::optional<std::string> AbsoluteWebAddress(std::string_view base, std::string_view reference);

}  // namespace tvsched
