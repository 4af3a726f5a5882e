// Counts the heap calls of the benchmark binary. malloc and its relatives are replaced by
// wrappers around glibc's own entry points (which glibc supports: its internal calls and those
// of every library go through these symbols too), and operator new is replaced on top, so one
// counter sees the parser's C allocations and another the C++ ones.

#include "alloc_count.h"

#ifdef TVSCHED_BENCH_PLAIN

// The plain build: the allocator as it is, no counts.
namespace tvsched::bench {
bool CountsAllocations() { return false; }
AllocCounts CurrentAllocCounts() { return {}; }
void StartTrackingLiveBytes() {}
LiveBytes StopTrackingLiveBytes() { return {}; }
}  // namespace tvsched::bench

#else

#include <malloc.h>
#include <cerrno>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* ptr, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* ptr);
}

namespace {

tvsched::bench::AllocCounts counts;
bool tracking = false;
std::int64_t live = 0;
std::int64_t peak = 0;

void Track(void* ptr, bool added) {
  if (!tracking || !ptr) return;
  const auto size = static_cast<std::int64_t>(malloc_usable_size(ptr));
  live += added ? size : -size;
  if (live > peak) peak = live;
}

}  // namespace

namespace tvsched::bench {

bool CountsAllocations() { return true; }

AllocCounts CurrentAllocCounts() { return counts; }

void StartTrackingLiveBytes() {
  live = 0;
  peak = 0;
  tracking = true;
}

LiveBytes StopTrackingLiveBytes() {
  tracking = false;
  return {peak, live};
}

}  // namespace tvsched::bench

extern "C" {

void* malloc(std::size_t size) noexcept {
  ++counts.mallocs;
  counts.bytes += size;
  void* ptr = __libc_malloc(size);
  Track(ptr, true);
  return ptr;
}

void* calloc(std::size_t count, std::size_t size) noexcept {
  ++counts.mallocs;
  counts.bytes += count * size;
  void* ptr = __libc_calloc(count, size);
  Track(ptr, true);
  return ptr;
}

void* realloc(void* ptr, std::size_t size) noexcept {
  ++counts.mallocs;
  counts.bytes += size;
  Track(ptr, false);
  void* result = __libc_realloc(ptr, size);
  Track(result ? result : ptr, true);
  return result;
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  ++counts.mallocs;
  counts.bytes += size;
  void* ptr = __libc_memalign(alignment, size);
  Track(ptr, true);
  return ptr;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  return memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  void* ptr = memalign(alignment, size);
  if (!ptr) return ENOMEM;
  *out = ptr;
  return 0;
}

void free(void* ptr) noexcept {
  Track(ptr, false);
  __libc_free(ptr);
}

}  // extern "C"

void* operator new(std::size_t size) {
  ++counts.news;
  if (void* ptr = malloc(size == 0 ? 1 : size)) return ptr;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return ::operator new(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++counts.news;
  return malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}

void operator delete(void* ptr) noexcept { free(ptr); }
void operator delete[](void* ptr) noexcept { free(ptr); }
void operator delete(void* ptr, std::size_t) noexcept { free(ptr); }
void operator delete[](void* ptr, std::size_t) noexcept { free(ptr); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { free(ptr); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { free(ptr); }

#endif  // TVSCHED_BENCH_PLAIN
