#pragma once

#include <string>
#include <string_view>

namespace tvsched {

// `text` as roff prints it: "\" as "\e" and "-" as "\-"; a line that starts with "." or "'"
// starts with "\&".
std::string RoffText(std::string_view text);

}  // namespace tvsched
