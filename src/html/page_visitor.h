#pragma once

#include <cstdint>

#include "html/dom_node.h"

namespace tvsched {

// A page reader is a visitor: Walk takes it through a page's tree depth-first, entering each node
// before its children and leaving it after them. Either answer false ends the whole walk.
class PageVisitor {
 public:
  virtual ~PageVisitor() = default;

  // The node is never empty; `depth` counts from the walk's root.
  virtual bool Enter(const DomNode& node, std::int32_t depth) = 0;
  virtual bool Leave(const DomNode& /*node*/, std::int32_t /*depth*/) { return true; }
};

// True when the walk reached its end; false when the visitor ended it or the root was empty.
// The walk follows the tree's parent links instead of recursing, so a page of any depth is walked
// in constant space.
bool Walk(const DomNode& root, PageVisitor& visitor, std::int32_t depth = 0);

// The one element a reader is inside of, if any: marked when the walk enters it (or at any time
// inside it), let go when the walk leaves it.
class InsideElement {
 public:
  bool inside() const { return element_ != nullptr; }
  void Mark(const DomNode& element) { element_ = element.raw(); }

  // True, once, when `node` is the marked element and the walk now leaves it.
  bool Leaving(const DomNode& node) {
    if (element_ == nullptr || node.raw() != element_) return false;
    element_ = nullptr;
    return true;
  }

 private:
  const GumboInternalNode* element_ = nullptr;
};

}  // namespace tvsched
