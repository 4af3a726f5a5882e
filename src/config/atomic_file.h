#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace tvsched {

// Replaces the file at `path` with `bytes` so that it is never seen half-written: the bytes go to
// a temporary file in the same directory, which is flushed to disk and renamed over the file.
// The reason when it fails.
Status WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace tvsched
