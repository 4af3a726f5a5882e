/*
 * Shows Gumbo's parse tree as DOM nodes with upper-case element names, "#text" for text, values
 * and attributes. A DomNode pairs a page with a raw node; moves from it give an empty handle where
 * the visible tree ends, whereas reading values or attributes requires a node. Text variants pass
 * the same value through ToNarrow. AttributeLookup and NodeNameKey prepare one attribute or one
 * name beforehand, so that repeated comparisons need little work.
 */
#include "html/dom_node.h"

#include <array>
#include <cassert>
#include <cstring>

#include "html/gumbo_tree.h"
#include "text/narrow_text.h"
#include "util/ascii.h"
#include "util/url.h"

namespace tvsched {

namespace {

// The upper-case names are built once, on the first call, and the references given out stay valid
// while the program runs. The slot for GUMBO_TAG_LAST is left empty.
const std::string& KnownTagName(GumboTag tag) {
  static const std::array<std::string, GUMBO_TAG_LAST + 1> kNames = [] {
    std::array<std::string, GUMBO_TAG_LAST + 1> names;
    for (std::size_t each = 0; each < GUMBO_TAG_LAST; ++each) {
      names[each] = AsciiUppered(gumbo_normalized_tagname(static_cast<GumboTag>(each)));
    }
    return names;
  }();
  return kNames[tag];
}

std::string ElementName(const GumboNode* node) {
  const GumboElement& element = node->v.element;
  if (element.tag != GUMBO_TAG_UNKNOWN) return KnownTagName(element.tag);
  GumboStringPiece piece = element.original_tag;
  // Cuts the piece in place from the whole source tag to its name, so an opening tag my-box with
  // attributes gives "MY-BOX".
  gumbo_tag_from_original_text(&piece);
  return AsciiUppered(std::string_view(piece.data ? piece.data : "", piece.length));
}

// Node operations are for nodes of a page; an empty handle here is the caller's mistake.
const GumboNode* Require(const DomNode& node) {
  assert(!node.empty());
  return node.raw();
}

// A template node keeps its data in v.element as an ordinary element does. This test guards the
// union: v.element is read only for these two types.
bool IsElement(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

std::string AttributeValue(const GumboAttribute& attribute) {
  std::string_view value = attribute.value ? attribute.value : "";
  // An href without a scheme gets a prefix: "/tv/1" becomes "about:/tv/1". Code that resolves
  // links has to expect it.
  if (attribute.attr_namespace == GUMBO_ATTR_NAMESPACE_NONE &&
      EqualsIgnoringAsciiCase(attribute.name, "href") && !HasUrlScheme(value)) {
    return "about:" + std::string(value);
  }
  return std::string(value);
}

// The name as a browser shows it: an attribute of SVG or MathML in the XLink, XML or XMLNS
// namespace keeps its prefix ("xlink:href", "xml:lang", "xmlns:xlink").
std::string QualifiedName(const GumboAttribute& attribute) {
  const char* prefix = "";
  switch (attribute.attr_namespace) {
    case GUMBO_ATTR_NAMESPACE_XLINK:
      prefix = "xlink:";
      break;
    case GUMBO_ATTR_NAMESPACE_XML:
      prefix = "xml:";
      break;
    case GUMBO_ATTR_NAMESPACE_XMLNS:
      // The attribute "xmlns" itself belongs to this namespace and has no prefix to show.
      if (std::strcmp(attribute.name, "xmlns") != 0) prefix = "xmlns:";
      break;
    case GUMBO_ATTR_NAMESPACE_NONE:
      break;
  }
  return prefix + std::string(attribute.name);
}

}  // namespace

DomNode DomNode::FirstChild() const {
  if (empty()) return {};
  const GumboNode* child = FirstVisibleChild(node_);
  return child ? DomNode(page_, child) : DomNode();
}

DomNode DomNode::Parent() const {
  // The body is the top of the tree for callers, so a walk upwards ends there with an empty
  // handle.
  if (empty() || node_ == page_->body()) return {};
  return DomNode(page_, node_->parent);
}

DomNode DomNode::NextSibling() const {
  if (empty()) return {};
  const GumboNode* sibling = NextVisibleSibling(node_);
  return sibling ? DomNode(page_, sibling) : DomNode();
}

std::string NodeName(const DomNode& node) {
  if (node.empty()) return {};
  const GumboNode* raw = node.raw();
  return IsElement(raw) ? ElementName(raw) : std::string("#text");
}

// Compares without building a string for known tags. The match is exact, so `name` must be in
// upper case: "DIV" matches, "div" does not. An empty node matches only an empty name.
bool NodeNameIs(const DomNode& node, std::string_view name) {
  if (node.empty()) return name.empty();
  const GumboNode* raw = node.raw();
  if (!IsElement(raw)) return name == "#text";
  const GumboTag tag = raw->v.element.tag;
  return tag != GUMBO_TAG_UNKNOWN ? KnownTagName(tag) == name : ElementName(raw) == name;
}

std::string NodeValue(const DomNode& node) { return NodeValueChars(node); }

// The pointer leads into the parse tree or to a literal, so it must not be used after the page is
// gone; NodeValue gives a copy.
const char* NodeValueChars(const DomNode& node) {
  const GumboNode* raw = Require(node);
  if (IsElement(raw) || !raw->v.text.text) return "";
  return raw->v.text.text;
}

std::string NodeText(const DomNode& node) { return ToNarrow(NodeValue(node)); }

AttributeCollection NodeAttributes(const DomNode& node) {
  const GumboNode* raw = Require(node);
  return IsElement(raw) ? AttributeCollection(node) : AttributeCollection();
}

// The element's attribute `name` (in no namespace, its name in any case), or null.
const GumboAttribute* FindAttribute(const GumboNode* raw, std::string_view name) {
  if (!IsElement(raw)) return nullptr;
  const GumboVector& attributes = raw->v.element.attributes;
  for (unsigned i = 0; i < attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
    // Gumbo stores "xlink:href" under the local name "href", so without the namespace test it
    // would be taken for the plain one.
    if (attribute->attr_namespace == GUMBO_ATTR_NAMESPACE_NONE &&
        EqualsIgnoringAsciiCase(attribute->name, name)) {
      return attribute;
    }
  }
  return nullptr;
}

std::string AttributeValue(const DomNode& node, std::string_view name) {
  const GumboAttribute* attribute = FindAttribute(Require(node), name);
  // A missing attribute and one with an empty value both give an empty string, except where an
  // href gains its prefix.
  return attribute ? AttributeValue(*attribute) : std::string();
}

std::string AttributeText(const DomNode& node, std::string_view name) {
  return ToNarrow(AttributeValue(node, name));
}

AttributeLookup::AttributeLookup(const DomNode& node, std::string_view name)
    : node_(node), name_(name) {
  const GumboAttribute* attribute = FindAttribute(Require(node), name);
  value_ = attribute && attribute->value ? attribute->value : "";
  // Only an href gets more than its value (AttributeValue's "about:").
  plain_ = !(name.size() == 4 && EqualsIgnoringAsciiCase(name, "href"));
  // Bytes from 0x80 up need ToNarrow before a comparison. Pure ASCII is compared as it stands,
  // which relies on ToNarrow leaving ASCII unchanged.
  for (const char c : value_) {
    if (static_cast<unsigned char>(c) >= 0x80) plain_ = false;
  }
}

bool AttributeLookup::TextIs(std::string_view text) const {
  if (plain_) return value_ == text;
  // The converted text is made at the first comparison that needs it and kept for later ones. This
  // writes to the object from a const method, so threads must not share one lookup without a lock.
  if (!text_) text_ = AttributeText(node_, name_);
  return *text_ == text;
}

const int kUnknownTag = GUMBO_TAG_UNKNOWN;
const int kTagCount = GUMBO_TAG_LAST;

int NodeTag(const DomNode& node) {
  const GumboNode* raw = Require(node);
  return IsElement(raw) ? static_cast<int>(raw->v.element.tag) : kTextTag;
}

// text_ is set from name_, as the parameter has been moved from; name_ must therefore be declared
// before text_.
NodeNameKey::NodeNameKey(std::string name) : name_(std::move(name)), text_(name_ == "#text") {
  // Gumbo reads each name it knows as one tag: no two known tags have the same name.
  for (int tag = 0; tag < GUMBO_TAG_LAST; ++tag) {
    if (KnownTagName(static_cast<GumboTag>(tag)) != name_) continue;
    assert(tag_ < 0);
    tag_ = tag;
  }
}

bool NodeNameKey::Names(const DomNode& node) const {
  const GumboNode* raw = node.raw();
  if (!raw) return name_.empty();
  if (!IsElement(raw)) return text_;
  const GumboTag tag = raw->v.element.tag;
  // All unknown elements share one tag number, so only their source names tell them apart.
  if (tag == GUMBO_TAG_UNKNOWN) return ElementName(raw) == name_;
  return static_cast<int>(tag) == tag_;
}

// Judges by the tag number alone, without a node. For the unknown tag, true means only "perhaps",
// and Names must decide. Other numbers index the name table, so they must lie from 0 to kTagCount.
bool NodeNameKey::MayName(int tag) const {
  if (tag == kTextTag) return text_;
  if (tag == kUnknownTag) return !text_;
  return KnownTagName(static_cast<GumboTag>(tag)) == name_;
}

int AttributeCount(const AttributeCollection& attributes) {
  assert(!attributes.empty());
  return static_cast<int>(attributes.element().raw()->v.element.attributes.length);
}

// `name` and `value` are set only when the result is true. The name carries its namespace prefix
// and the value an href's "about:".
bool AttributeAt(const AttributeCollection& attributes, int index, std::string& name,
                 std::string& value) {
  assert(!attributes.empty());
  const GumboVector& list = attributes.element().raw()->v.element.attributes;
  if (index < 0 || static_cast<unsigned>(index) >= list.length) return false;
  const auto* attribute = static_cast<const GumboAttribute*>(list.data[index]);
  if (std::strcmp(attribute->name, "contentEditable") == 0) return false;
  name = QualifiedName(*attribute);
  value = AttributeValue(*attribute);
  return true;
}

}  // namespace tvsched
