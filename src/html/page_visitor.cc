#include "html/page_visitor.h"

#include "html/gumbo_tree.h"

namespace tvsched {

bool Walk(const DomNode& root, PageVisitor& visitor, std::int32_t depth) {
  if (root.empty()) return false;
  DomNode current = root;
  const GumboNode* top = root.raw();
  const GumboNode* node = top;
  std::int32_t level = depth;
  for (;;) {
    current.Retarget(node);
    if (!visitor.Enter(current, level)) return false;
    if (const GumboNode* child = FirstVisibleChild(node)) {
      node = child;
      ++level;
      continue;
    }
    // Leave nodes until one has a next sibling; the walk's own root is left last.
    for (;;) {
      current.Retarget(node);
      if (!visitor.Leave(current, level)) return false;
      if (node == top) return true;
      if (const GumboNode* sibling = NextVisibleSibling(node)) {
        node = sibling;
        break;
      }
      node = node->parent;
      --level;
    }
  }
}

}  // namespace tvsched
