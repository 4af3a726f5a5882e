#include "html/markup_match.h"

#include "html/page_visitor.h"

namespace tvsched {

bool IsElement(const DomNode& node, std::string_view name) {
  return name != "#text" && NodeNameIs(node, name);
}

bool IsText(const DomNode& node) { return NodeNameIs(node, "#text"); }

bool AttributeIs(const DomNode& node, std::string_view name, std::string_view text) {
  return AttributeText(node, name) == text;
}

bool AttributeValueIs(const DomNode& node, std::string_view name, std::string_view value) {
  return AttributeValue(node, name) == value;
}

namespace {

bool IsLandmark(const DomNode& node, const Landmark& landmark) {
  if (!IsElement(node, landmark.element)) return false;
  return landmark.attribute.empty() || AttributeValueIs(node, landmark.attribute, landmark.value);
}

// Ends the walk at the first node that is the landmark, and keeps it.
class LandmarkSearch final : public PageVisitor {
 public:
  explicit LandmarkSearch(const Landmark& landmark) : landmark_(landmark) {}
  bool Enter(const DomNode& node, std::int32_t) override {
    if (!IsLandmark(node, landmark_)) return true;
    found = node;
    return false;
  }
  DomNode found;

 private:
  const Landmark& landmark_;
};

}  // namespace

DomNode FindLandmark(const DomNode& root, const Landmark& landmark) {
  if (landmark.element.empty()) return {};
  LandmarkSearch search(landmark);
  Walk(root, search);
  return search.found;
}

bool HoldsElement(const DomNode& block, std::string_view name) {
  for (DomNode child = block.FirstChild(); child; child = child.NextSibling()) {
    if (FindLandmark(child, {name})) return true;
  }
  return false;
}

}  // namespace tvsched
