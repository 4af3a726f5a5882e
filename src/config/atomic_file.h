#pragma once

#include <string>
#include <string_view>

#include "util/byte_sink.h"
#include "util/result.h"

namespace tvsched {

// Replaces the file at `path` with `bytes` so that it is never seen half-written: the bytes go to
// a temporary file in the same directory, which is flushed to disk and renamed over the file.
// The reason when it fails.
Status WriteFileAtomically(const std::string& path, std::string_view bytes);

// The same with the bytes that `make` gives, as it makes them.
Status WriteFileAtomically(const std::string& path, const MakeDocument& make);

}  // namespace tvsched
