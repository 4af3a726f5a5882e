#pragma once

#include <string>
#include <string_view>

#include "html/dom_node.h"

namespace tvsched {

// The words a reader matches a page's markup with, as it meets the nodes on its walk.
//
// Elements are named as NodeName names them, in upper case ("TD", "DIV"). An attribute is
// compared whole, in its narrow form (AttributeText: CP1251, a character that CP1251 lacks as a
// close one), with narrow text: ClassIs(node, "row2") is false for class="row2 lastrow", and
// a missing attribute reads as empty text.

// Whether the node is the element `name`.
bool IsElement(const DomNode& node, std::string_view name);

// Whether the node is a text node.
bool IsText(const DomNode& node);

// Whether the attribute `name`, in its narrow form, is `text`.
bool AttributeIs(const DomNode& node, std::string_view name, std::string_view text);
inline bool ClassIs(const DomNode& node, std::string_view text) {
  return AttributeIs(node, "class", text);
}
inline bool IdIs(const DomNode& node, std::string_view text) {
  return AttributeIs(node, "id", text);
}

// The class attribute in its narrow form, for a reader that tells several classes apart.
inline std::string ClassOf(const DomNode& node) { return AttributeText(node, "class"); }

// Whether the attribute `name` is `value` as the page writes it (UTF-8), with no conversion.
bool AttributeValueIs(const DomNode& node, std::string_view name, std::string_view value);

// A block that every page of one kind holds when its site's markup is the one its reader reads:
// an element by its name and, when `attribute` is given, by that attribute's whole value as
// the page writes it ({"DIV", "class", "side-recap"}, {"P"}). None when `element` is empty.
struct Landmark {
  std::string_view element;
  std::string_view attribute = {};
  std::string_view value = {};
};

// The first node of the tree under `root` (itself included) that is the landmark, or an empty
// node.
DomNode FindLandmark(const DomNode& root, const Landmark& landmark);

// Whether an element named `name` stands anywhere below `block`.
bool HoldsElement(const DomNode& block, std::string_view name);

}  // namespace tvsched
