#pragma once

#include <algorithm>
#include <chrono>

namespace tvsched {

// The longest pause before a new try: of a page (PageLoader) and of a host that gave no
// connection (HostPoliteness).
inline constexpr std::chrono::seconds kMostRetryPause{30};

// `first` doubled `doublings` times (none when that is not above zero), but no longer than
// `most`.
template <typename Duration>
Duration DoubledPause(Duration first, int doublings, Duration most) {
  for (int i = 0; i < doublings && first < most; ++i) first *= 2;
  return std::min(first, most);
}

}  // namespace tvsched
