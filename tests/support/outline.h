#pragma once

#include <string>

#include "page/dom_node.h"
#include "page/node_recursion.h"

namespace tvsched {

// A page's tree as text, one node a line: two blanks per depth level, the name, and for text
// nodes their text (UTF-8) in double quotes. Tests compare it with the tree they expect.
class OutlineRecurser : public BaseNodeRecurser {
 public:
  bool Visit(const DomNode& node, std::int32_t depth) override {
    outline.append(2 * depth, ' ');
    outline += NodeName(node);
    const std::string value = NodeValue(node);
    if (!value.empty()) outline += " \"" + value + "\"";
    outline += '\n';
    return true;
  }
  std::string outline;
};

inline std::string Outline(const DomNode& root) {
  OutlineRecurser recurser;
  recurser.Walk(root, 0);
  return recurser.outline;
}

}  // namespace tvsched
