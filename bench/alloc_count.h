#pragma once

#include <cstddef>
#include <cstdint>

namespace tvsched::bench {

// Heap calls of the whole process since it started. The benchmarks run on one thread, so the
// counts are plain integers: an atomic increment would cost more than some of the allocations
// it counts.
struct AllocCounts {
  std::uint64_t mallocs = 0;  // malloc, calloc, realloc and memalign calls (new included)
  std::uint64_t news = 0;     // operator new calls (each is one of the mallocs too)
  std::uint64_t bytes = 0;    // bytes asked for by those calls
};

// False in the plain build (TVSCHED_BENCH_PLAIN), whose allocator is left alone so that its
// timings carry no counting at all; its counts stay zero.
bool CountsAllocations();

AllocCounts CurrentAllocCounts();

// Between these two calls every heap call also keeps track of the bytes live (as the allocator
// reports the blocks' usable sizes), which costs time: the timed loops run without it.
struct LiveBytes {
  std::int64_t peak = 0;  // the highest number of bytes live above the start
  std::int64_t end = 0;   // bytes live at the stop above the start (below 0: more were freed)
};
void StartTrackingLiveBytes();
LiveBytes StopTrackingLiveBytes();

}  // namespace tvsched::bench
