#pragma once

#include <cstdint>

#include "page/dom_node.h"

namespace tvsched {

// A page reader is a visitor: Walk takes it through a page's tree depth-first, each node before
// its children, and Visit answers whether to go on. There is no answer that skips only a node's
// children; visitors compare depths to tell when they have left a block.
class BaseNodeRecurser {
 public:
  // The node is never empty. False ends the whole walk.
  virtual bool Visit(const DomNode& node, std::int32_t depth) = 0;

  // True when the walk reached its end; false when a Visit ended it or the node was empty.
  // The walk follows the tree's parent links instead of recursing, so a page of any depth is
  // walked in constant space.
  bool Walk(const DomNode& node, std::int32_t depth);

 protected:
  BaseNodeRecurser() = default;
  ~BaseNodeRecurser() = default;
};

}  // namespace tvsched
