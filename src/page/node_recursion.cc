/*
 * Walks a tree in document order with a loop instead of recursion: down to the first child, else
 * on to the next sibling, else up through parents.
 */
#include "page/node_recursion.h"

#include "page/gumbo_tree.h"

namespace tvsched {

bool BaseNodeRecurser::Walk(const DomNode& root, std::int32_t depth) {
  if (root.empty()) return false;
  DomNode current = root;
  // The root is visited outside the loop, so its own siblings are never looked at.
  if (!Visit(current, depth)) return false;
  const GumboNode* top = root.raw();
  const GumboNode* node = FirstVisibleChild(top);
  std::int32_t level = depth + 1;
  while (node) {
    current.Retarget(node);
    if (!Visit(current, level)) return false;
    if (const GumboNode* child = FirstVisibleChild(node)) {
      node = child;
      ++level;
      continue;
    }
    // Climb until a node with a next sibling, stopping at the walk's own root.
    while (node != top) {
      if (const GumboNode* sibling = NextVisibleSibling(node)) {
        node = sibling;
        break;
      }
      // Each step up undoes one ++level, so siblings get equal depths.
      node = node->parent;
      --level;
    }
    if (node == top) break;
  }
  return true;
}

}  // namespace tvsched
