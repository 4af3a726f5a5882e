#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "util/page_budget.h"

namespace tvsched {

// A bump allocator for the parser: every node of one page comes from it, and the whole tree is
// dropped at once by Reset, without walking it. Blocks are kept for the next page up to a cap.
// Each new block is first added to the claim, when there is one.
class Arena {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;
  static constexpr std::size_t kKeptBytes = 8 * 1024 * 1024;
  static constexpr std::size_t kAlignment = 8;  // the parser's nodes hold pointers and sizes

  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* Allocate(std::size_t size) {
    size = ((size == 0 ? 1 : size) + kAlignment - 1) & ~(kAlignment - 1);
    if (current_ < blocks_.size() && blocks_[current_].size - used_ >= size) {
      void* result = blocks_[current_].data.get() + used_;
      used_ += size;
      return result;
    }
    return AllocateSlow(size);
  }

  void Reset();
  void SetClaim(PageBudget::Claim* claim) { claim_ = claim; }

 private:
  void* AllocateSlow(std::size_t size);

  struct Block {
    std::unique_ptr<std::byte[]> data;
    std::size_t size;
  };
  std::vector<Block> blocks_;
  std::size_t current_ = 0;  // index of the block being filled
  std::size_t used_ = 0;     // bytes used in that block
  PageBudget::Claim* claim_ = nullptr;
};

}  // namespace tvsched
