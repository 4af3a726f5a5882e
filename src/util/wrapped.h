#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tvsched {

// `text`'s words in lines of at most `width` columns (a UTF-8 letter is one column), the first
// line after `first` and the others indented as far; each line ends with a line end. A word
// longer than a line stands on a line of its own.
std::string Wrapped(std::string_view first, std::string_view text, std::size_t width = 79);

}  // namespace tvsched
