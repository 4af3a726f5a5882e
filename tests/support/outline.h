#pragma once

#include <string>

#include "html/dom_node.h"
#include "html/page_visitor.h"

namespace tvsched {

// A page's tree as text, one node a line: two blanks per depth level, the name, and for text
// nodes their text (UTF-8) in double quotes. Tests compare it with the tree they expect.
class OutlineVisitor final : public PageVisitor {
 public:
  bool Enter(const DomNode& node, std::int32_t depth) override {
    outline.append(2 * static_cast<std::size_t>(depth), ' ');
    outline += NodeName(node);
    const std::string value = NodeValue(node);
    if (!value.empty()) outline += " \"" + value + "\"";
    outline += '\n';
    return true;
  }
  std::string outline;
};

inline std::string Outline(const DomNode& root) {
  OutlineVisitor visitor;
  Walk(root, visitor);
  return visitor.outline;
}

}  // namespace tvsched
