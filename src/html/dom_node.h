#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct GumboInternalNode;

namespace tvsched {

class ParsedPage;

// A counted handle to one node of a parsed page, or empty. The handle keeps its page alive.
// The tree holds elements (named by their tag in upper case) and text nodes (named "#text");
// whitespace-only text, comments and the doctype are left out.
class DomNode {
 public:
  DomNode() = default;
  DomNode(std::shared_ptr<const ParsedPage> page, const GumboInternalNode* node)
      : page_(std::move(page)), node_(node) {}

  bool empty() const { return node_ == nullptr; }
  explicit operator bool() const { return node_ != nullptr; }

  DomNode FirstChild() const;
  DomNode NextSibling() const;
  DomNode Parent() const;  // empty for the page's root

  const GumboInternalNode* raw() const { return node_; }

 private:
  friend bool Walk(const DomNode& root, class PageVisitor& visitor, std::int32_t depth);
  // Points the handle at another node of the same page, without touching the count.
  void Retarget(const GumboInternalNode* node) { node_ = node; }

  std::shared_ptr<const ParsedPage> page_;
  const GumboInternalNode* node_ = nullptr;
};

// The attributes of one element, or empty (text nodes have none).
class AttributeCollection {
 public:
  AttributeCollection() = default;
  explicit AttributeCollection(DomNode element) : element_(std::move(element)) {}
  bool empty() const { return element_.empty(); }
  const DomNode& element() const { return element_; }

 private:
  DomNode element_;
};

// The node's name: "#text", "DIV", "A", ...; empty text for an empty handle.
std::string NodeName(const DomNode& node);

// Whether NodeName(node) is `name`, without making the name.
bool NodeNameIs(const DomNode& node, std::string_view name);

// A node's tag, for a reader's tables of what it does by tag: below kTagCount for an element of
// a known tag, kUnknownTag for any other element, kTextTag for a text.
inline constexpr int kTextTag = -1;
extern const int kUnknownTag;
extern const int kTagCount;
int NodeTag(const DomNode& node);

// A name as NodeName gives it, looked up once, for a reader that matches many nodes against it:
// NodeNameIs(node, name) without comparing the texts of known tags.
class NodeNameKey {
 public:
  explicit NodeNameKey(std::string name);
  bool Names(const DomNode& node) const;
  // Whether it may name a node of the tag (see NodeTag).
  bool MayName(int tag) const;

 private:
  std::string name_;
  int tag_ = -1;       // the known tag that NodeName names so, if any
  bool text_ = false;  // the name of a text node
};

// The node's own text (UTF-8): a text node's text; empty for an element.
std::string NodeValue(const DomNode& node);

// NodeValue without a copy: the page's own text, ended by a NUL, while the page lives.
const char* NodeValueChars(const DomNode& node);

// NodeValue as narrow CP1251 text.
std::string NodeText(const DomNode& node);

AttributeCollection NodeAttributes(const DomNode& node);

// The named attribute's value (UTF-8), or empty text. Names match as a browser matches them
// (ASCII case-insensitive); values are as written, entities decoded. An "href" without a URL
// scheme comes back with "about:" in front, as the engine of a blank document reports it.
std::string AttributeValue(const DomNode& node, std::string_view name);

// AttributeValue as narrow CP1251 text.
std::string AttributeText(const DomNode& node, std::string_view name);

// One attribute of an element, looked up once for several comparisons: TextIs(text) is whether
// AttributeText(node, name) is `text`, without making the text where it need not be and making
// it once where it must. The node and the name must outlive it.
class AttributeLookup {
 public:
  AttributeLookup(const DomNode& node, std::string_view name);
  bool TextIs(std::string_view text) const;

 private:
  const DomNode& node_;
  std::string_view name_;
  std::string_view value_;                   // as the page writes it
  bool plain_;                               // ASCII, which reads the same in CP1251, and no href
  mutable std::optional<std::string> text_;  // AttributeText, made when first compared
};

int AttributeCount(const AttributeCollection& attributes);

// The index-th attribute's name and value (UTF-8); false, with the outs untouched, when there is
// no such attribute or it is one not to show ("contentEditable" or a value with no text).
bool AttributeAt(const AttributeCollection& attributes, int index, std::string& name,
                 std::string& value);

}  // namespace tvsched
