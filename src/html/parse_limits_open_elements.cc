#include "html/parse_limits_open_elements.h"

#include "html/parse_limits_tags.h"

namespace tvsched::prepass {

bool OpenElements::Start(const std::string& name, std::uint32_t flags, bool selfClosing,
                         std::string_view attributes) {
  if (flags & kUntracked) return false;
  if (selfClosing && foreignDepth_ > 0) return false;
  if (foreignDepth_ == 0) {
    // A new link ends the one before it, and a new nobr an open one, as their end tags would.
    if ((name == "a" && HasFormatting(name)) || (name == "nobr" && InScope(name))) {
      RemoveFormatting(name);
      Adopt(name);
    }
    if (!(flags & kSpecial) || (flags & kReopens)) Reopen();
  }
  if (flags & kVoid) return false;
  CloseImplied(name, flags);
  OpenImpliedParents(flags);
  std::uint32_t id = 0;
  if (stack_.size() >= maxDepth_ || !AddFormatting(name, flags, attributes, id)) {
    ++dropped_[name];
    return true;
  }
  Push({name, flags, id});
  if (flags & kForeign) ++foreignDepth_;
  if ((flags & kMarker) && foreignDepth_ == 0) formatting_.push_back({});
  return false;
}

bool OpenElements::End(const std::string& name) {
  const std::uint32_t flags = Classify(name);
  if (flags & kUntracked) return false;
  if (!dropped_.empty()) {
    auto it = dropped_.find(name);
    if (it != dropped_.end() && it->second > 0) {
      --it->second;
      return true;
    }
  }
  if ((flags & kFormatting) && foreignDepth_ == 0) {
    RemoveFormatting(name);
    Adopt(name);
    return false;
  }
  // An end tag closes nothing across a block, and a block's end tag nothing across a table or
  // a cell: the parser ignores it there. The end tags of tables and their parts close cells.
  std::uint32_t stop = kSpecial;
  if (flags & (kTableElement | kSection | kRow | kCell)) {
    stop = 0;
  } else if (flags & kSpecial) {
    stop = kScopeEnd;
  }
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i].name == name) {
      PopTo(i);
      break;
    }
    if (foreignDepth_ == 0 && (stack_[i].flags & stop)) break;
  }
  return false;
}

// The parser's reconstruction of the active formatting elements: the last entries after the
// last marker that were closed (by an implied close, or taken out around a block) are opened
// again, in order, inside the current element.
void OpenElements::Reopen() {
  std::size_t first = formatting_.size();
  while (first > 0 && !formatting_[first - 1].name.empty() && !formatting_[first - 1].open) {
    --first;
  }
  for (std::size_t i = first; i < formatting_.size(); ++i) {
    Push({formatting_[i].name, Classify(formatting_[i].name), formatting_[i].id});
    formatting_[i].open = true;
    ++reopened_;
  }
}

// Formatting elements stay on the parser's list after an implied close (a new paragraph
// closes the one they are in) and are opened again wherever text follows, once for each. The
// list, after its last marker, is held to the limit; the same element with the same attributes
// counts three times at most, as the parser keeps no more, and a link ends the one before it.
// Returns false when the element must be cut out.
bool OpenElements::AddFormatting(const std::string& name, std::uint32_t flags,
                                 std::string_view attributes, std::uint32_t& id) {
  if (!(flags & kFormatting) || foreignDepth_ > 0) return true;
  if (name == "a") RemoveFormatting(name);
  std::size_t start = formatting_.size();
  while (start > 0 && !formatting_[start - 1].name.empty()) --start;
  std::size_t same = 0, earliest = 0;
  for (std::size_t i = formatting_.size(); i-- > start;) {
    if (formatting_[i].name == name && formatting_[i].attributes == attributes) {
      ++same;
      earliest = i;
    }
  }
  if (same >= 3) {
    formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(earliest));
  } else if (name != "a" && formatting_.size() - start >= maxFormatting_) {
    return false;
  }
  id = ++lastId_;
  formatting_.push_back({name, attributes, id, true});
  return true;
}

bool OpenElements::HasFormatting(const std::string& name) const {
  for (std::size_t i = formatting_.size(); i-- > 0 && !formatting_[i].name.empty();) {
    if (formatting_[i].name == name) return true;
  }
  return false;
}

bool OpenElements::InScope(const std::string& name) const {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i].name == name) return true;
    if (stack_[i].flags & kScopeEnd) return false;
  }
  return false;
}

// The end of a formatting element as the parser's adoption agency takes it. With blocks open
// inside the element, the element is taken out from among the open elements, but the blocks
// stay open, and only what is inside the innermost of them is closed; without, the element
// closes with everything inside it.
void OpenElements::Adopt(const std::string& name) {
  std::size_t element = stack_.size();
  while (element > 0 && stack_[element - 1].name != name) --element;
  if (element-- == 0) return;
  std::size_t block = stack_.size();
  while (block > element + 1 && !(stack_[block - 1].flags & kSpecial)) --block;
  if (block == element + 1) {
    PopTo(element);
    return;
  }
  PopTo(block);
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(element));
}

// The end of a formatting element takes the last one of its name after the last marker.
void OpenElements::RemoveFormatting(const std::string& name) {
  for (std::size_t i = formatting_.size(); i-- > 0 && !formatting_[i].name.empty();) {
    if (formatting_[i].name == name) {
      formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void OpenElements::PopTo(std::size_t index) {
  while (stack_.size() > index) {
    const std::uint32_t flags = stack_.back().flags;
    const std::uint32_t id = stack_.back().formatting;
    if (flags & kForeign) --foreignDepth_;
    stack_.pop_back();
    // An element opened before the last marker is closed only after it, so its entry is
    // never further back.
    for (std::size_t i = formatting_.size(); id != 0 && i-- > 0;) {
      if (formatting_[i].name.empty()) break;
      if (formatting_[i].id == id) {
        formatting_[i].open = false;
        break;
      }
    }
    if ((flags & kMarker) && foreignDepth_ == 0) {
      while (!formatting_.empty() && !formatting_.back().name.empty()) formatting_.pop_back();
      if (!formatting_.empty()) formatting_.pop_back();
    }
  }
}

// Closes the nearest open element with one of `wanted` flags, unless an element with one of
// `stop` flags stands above it.
void OpenElements::CloseNearest(std::uint32_t wanted, std::uint32_t stop) {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i].flags & wanted) {
      PopTo(i);
      return;
    }
    if (stack_[i].flags & stop) return;
  }
}

void OpenElements::CloseNearestNamed(const std::string& name, std::uint32_t stop) {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i].name == name) {
      PopTo(i);
      return;
    }
    if (stack_[i].flags & stop) return;
  }
}

// A row straight in a table gets a table body, a cell straight in a table or a body a row.
void OpenElements::OpenImpliedParents(std::uint32_t flags) {
  if (!(flags & (kRow | kCell)) || stack_.empty() || stack_.size() + 2 > maxDepth_) return;
  if (stack_.back().flags & kTableElement) Push({"tbody", kSection});
  if ((flags & kCell) && (stack_.back().flags & kSection)) Push({"tr", kRow});
}

void OpenElements::PopIfTop(std::uint32_t wanted) {
  if (!stack_.empty() && (stack_.back().flags & wanted)) PopTo(stack_.size() - 1);
}

void OpenElements::CloseImplied(const std::string& name, std::uint32_t flags) {
  if (flags & kListItem) CloseNearest(kListItem, kListEnd | kScopeEnd);
  if (flags & kDefItem) CloseNearest(kDefItem, kDefList | kScopeEnd);
  if (flags & kClosesP) CloseNearestNamed("p", kScopeEnd);
  if (flags & kHeading) PopIfTop(kHeading);
  if (flags & (kOption | kOptgroup)) PopIfTop(kOption);
  if (flags & kOptgroup) PopIfTop(kOptgroup);
  if (flags & (kRow | kCell | kSection)) CloseNearest(kCell, kRow | kTableElement);
  if (flags & (kRow | kSection)) CloseNearest(kRow, kSection | kTableElement);
  if (flags & kSection) CloseNearest(kSection, kTableElement);
  if (flags & kRuby) CloseNearest(kRuby, kRubyEnd);
  if (flags & kNoSelfNesting) CloseNearestNamed(name, kScopeEnd);
}

}  // namespace tvsched::prepass
