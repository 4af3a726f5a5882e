#pragma once

#include <string>
#include <string_view>

namespace tvsched {

// Converts page text (UTF-8) to narrow text in CP1251, the character set of everything the
// program writes. The text ends at its first zero. A character that CP1251 lacks becomes a close
// character where there is one (an accented Latin letter its base letter) and "?" otherwise.
std::string ToNarrow(std::string_view utf8);

// ToNarrow of the text without the control characters that a terminal acts on (the C0 controls
// but TAB, LF and CR; DEL; the C1 controls): what is written to the files a person reads.
std::string ToNarrowWithoutControls(std::string_view utf8);

}  // namespace tvsched
