/*
 * Answers yes-or-no questions about one node through the lookups of dom_node.h, keeping nothing
 * between calls.
 */
#include "html/markup_match.h"

namespace tvsched {

bool IsElement(const DomNode& node, std::string_view name) {
  // Without the first test, a text node would pass as an element named "#text".
  return name != "#text" && NodeNameIs(node, name);
}

bool IsText(const DomNode& node) { return NodeNameIs(node, "#text"); }

bool AttributeIs(const DomNode& node, std::string_view name, std::string_view text) {
  return AttributeLookup(node, name).TextIs(text);
}

bool AttributeValueIs(const DomNode& node, std::string_view name, std::string_view value) {
  return AttributeValue(node, name) == value;
}

}  // namespace tvsched
