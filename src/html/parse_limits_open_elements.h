#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tvsched::prepass {

// The parser's open elements and its list of active formatting elements, as far as the depth
// and node counts need them.
class OpenElements {
 public:
  OpenElements(int maxDepth, int maxFormatting)
      : maxDepth_(static_cast<std::size_t>(maxDepth)),
        maxFormatting_(static_cast<std::size_t>(maxFormatting)) {}

  // Returns true when the start tag must be cut out. `flags` are the tag's, `attributes` its
  // text after its name.
  bool Start(const std::string& name, std::uint32_t flags, bool selfClosing,
             std::string_view attributes);

  // Returns true when the end tag belongs to a start tag that was cut out.
  bool End(const std::string& name);

  // Text: the parser opens the formatting elements that were closed around it again first.
  void Text() {
    if (foreignDepth_ == 0) Reopen();
  }

  bool InForeign() const { return foreignDepth_ > 0; }

  // The elements opened again so far.
  std::size_t reopened() const { return reopened_; }

  // The most elements open at once so far, html, head and body aside.
  std::size_t deepest() const { return deepest_; }

 private:
  struct Open {
    std::string name;
    std::uint32_t flags;
    std::uint32_t formatting = 0;  // the id of its entry in the formatting list, if it has one
  };

  // An entry of the list of active formatting elements; a marker has no name.
  struct Formatting {
    std::string name;
    std::string_view attributes;  // the tag's text after its name, in the page
    std::uint32_t id = 0;
    bool open = false;  // among the open elements
  };

  void Push(Open open) {
    stack_.push_back(std::move(open));
    if (stack_.size() > deepest_) deepest_ = stack_.size();
  }
  void Reopen();
  bool AddFormatting(const std::string& name, std::uint32_t flags, std::string_view attributes,
                     std::uint32_t& id);
  bool HasFormatting(const std::string& name) const;
  bool InScope(const std::string& name) const;
  void Adopt(const std::string& name);
  void RemoveFormatting(const std::string& name);
  void PopTo(std::size_t index);
  void CloseNearest(std::uint32_t wanted, std::uint32_t stop);
  void CloseNearestNamed(const std::string& name, std::uint32_t stop);
  void OpenImpliedParents(std::uint32_t flags);
  void PopIfTop(std::uint32_t wanted);
  void CloseImplied(const std::string& name, std::uint32_t flags);

  std::size_t maxDepth_;
  std::size_t maxFormatting_;
  std::vector<Open> stack_;
  std::vector<Formatting> formatting_;
  std::uint32_t lastId_ = 0;
  std::size_t reopened_ = 0;
  std::size_t deepest_ = 0;
  std::unordered_map<std::string, int> dropped_;
  int foreignDepth_ = 0;
};

}  // namespace tvsched::prepass
