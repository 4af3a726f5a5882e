#include "html/arena.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace tvsched {

void* Arena::AllocateSlow(std::size_t size) {
  while (current_ < blocks_.size()) {
    Block& block = blocks_[current_];
    if (block.size - used_ >= size) {
      void* result = block.data.get() + used_;
      used_ += size;
      return result;
    }
    ++current_;
    used_ = 0;
  }
  const std::size_t blockSize = size > kBlockSize / 4 ? size : kBlockSize;
  if (claim_) claim_->AddUnrefused(blockSize);  // a parse cannot stop midway
  // The parser has no way to report a failed allocation; ending here is the only safe answer.
  std::byte* data = new (std::nothrow) std::byte[blockSize];
  if (!data) {
    std::fputs("tvsched: out of memory while parsing a page\n", stderr);
    std::abort();
  }
  blocks_.push_back({std::unique_ptr<std::byte[]>(data), blockSize});
  current_ = blocks_.size() - 1;
  used_ = size;
  return data;
}

void Arena::Reset() {
  std::size_t kept = 0;
  std::size_t keep = 0;
  while (keep < blocks_.size() && kept + blocks_[keep].size <= kKeptBytes) {
    kept += blocks_[keep].size;
    ++keep;
  }
  blocks_.resize(keep);
  current_ = 0;
  used_ = 0;
}

}  // namespace tvsched
