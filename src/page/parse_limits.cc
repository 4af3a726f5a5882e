#include "page/parse_limits.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tvsched {

namespace {

enum TagFlags : std::uint32_t {
  kVoid = 1u << 0,
  kRawText = 1u << 1,    // content is text up to the matching end tag
  kPlainText = 1u << 2,  // everything after the start tag is text
  kUntracked = 1u << 3,  // html, head, body: never nested
  kForeign = 1u << 4,    // svg, math: "/>" closes elements inside
  kClosesP = 1u << 5,    // a block start closes an open paragraph
  kScopeEnd = 1u << 6,   // searches for an open element stop here
  kListItem = 1u << 7,   // li
  kListEnd = 1u << 8,    // ul, ol
  kDefItem = 1u << 9,    // dd, dt
  kDefList = 1u << 10,   // dl
  kHeading = 1u << 11,   // h1 .. h6
  kOption = 1u << 12,
  kOptgroup = 1u << 13,
  kRow = 1u << 14,      // tr
  kCell = 1u << 15,     // td, th
  kSection = 1u << 16,  // thead, tbody, tfoot
  kTableElement = 1u << 17,
  kNoSelfNesting = 1u << 18,  // a, button, nobr, form, select: a new one closes the open one
  kRuby = 1u << 19,           // rb, rt, rp, rtc
  kRubyEnd = 1u << 20,        // ruby
  kFormatting = 1u << 21,     // b, i, font, ...: opened again after an implied close
  kMarker = 1u << 22,         // td, th, caption, ...: formatting inside stays inside
  kSpecial = 1u << 23,        // blocks and the like, which formatting end tags leave open
  kReopens = 1u << 24,        // special elements that still open formatting elements again
};

std::uint32_t Classify(std::string_view name) {
  static const std::unordered_map<std::string_view, std::uint32_t> kTable = [] {
    std::unordered_map<std::string_view, std::uint32_t> table;
    auto add = [&](std::initializer_list<std::string_view> names, std::uint32_t flags) {
      for (auto n : names) table[n] |= flags;
    };
    add({"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input",
         "keygen", "link", "meta", "param", "source", "track", "wbr", "image"},
        kVoid);
    add({"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"}, kRawText);
    add({"plaintext"}, kPlainText | kClosesP);
    add({"html", "head", "body", "frameset"}, kUntracked);
    add({"svg", "math"}, kForeign);
    add({"address", "article", "aside",    "blockquote", "center",  "details", "dialog", "dir",
         "div",     "dl",      "fieldset", "figcaption", "figure",  "footer",  "form",   "h1",
         "h2",      "h3",      "h4",       "h5",         "h6",      "header",  "hgroup", "main",
         "menu",    "nav",     "ol",       "p",          "section", "summary", "ul",     "pre",
         "listing", "li",      "dd",       "dt"},
        kClosesP);
    add({"applet", "button", "caption", "html", "marquee", "object", "table", "td", "th",
         "template"},
        kScopeEnd);
    add({"li"}, kListItem);
    add({"ul", "ol"}, kListEnd);
    add({"dd", "dt"}, kDefItem);
    add({"dl"}, kDefList);
    add({"h1", "h2", "h3", "h4", "h5", "h6"}, kHeading);
    add({"option"}, kOption);
    add({"optgroup"}, kOptgroup);
    add({"tr"}, kRow);
    add({"td", "th"}, kCell);
    add({"thead", "tbody", "tfoot"}, kSection);
    add({"table"}, kTableElement);
    add({"button", "form", "select"}, kNoSelfNesting);
    add({"rb", "rt", "rp", "rtc"}, kRuby);
    add({"ruby"}, kRubyEnd);
    add({"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt",
         "u"},
        kFormatting);
    add({"applet", "caption", "marquee", "object", "td", "th", "template"}, kMarker);
    add({"address", "applet", "area", "article", "aside", "base", "basefont", "bgsound",
         "blockquote", "body", "br", "button", "caption", "center", "col", "colgroup", "dd"},
        kSpecial);
    add({"details",    "dir",    "div",    "dl",   "dt",    "embed",    "fieldset",
         "figcaption", "figure", "footer", "form", "frame", "frameset", "h1",
         "h2",         "h3",     "h4",     "h5",   "h6",    "head"},
        kSpecial);
    add({"header", "hgroup", "hr", "html", "iframe", "img", "input", "keygen", "li", "link",
         "listing", "main", "marquee", "menu", "meta", "nav", "noembed", "noframes"},
        kSpecial);
    add({"noscript", "object", "ol", "p", "param", "plaintext", "pre", "script", "section",
         "select", "source", "style", "summary", "table", "tbody", "td", "template"},
        kSpecial);
    add({"textarea", "tfoot", "th", "thead", "title", "tr", "track", "ul", "wbr", "xmp", "mi", "mo",
         "mn", "ms", "mtext", "annotation-xml", "foreignobject", "desc"},
        kSpecial);
    add({"applet", "area", "br", "button", "embed", "img", "image", "input", "keygen", "marquee",
         "object", "select", "wbr", "xmp"},
        kReopens);
    return table;
  }();
  auto it = kTable.find(name);
  return it == kTable.end() ? 0 : it->second;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The open elements, as far as the depth count needs them.
class OpenElements {
 public:
  OpenElements(int maxDepth, int maxFormatting)
      : maxDepth_(static_cast<std::size_t>(maxDepth)),
        maxFormatting_(static_cast<std::size_t>(maxFormatting)) {}

  // Returns true when the start tag must be cut out. `attributes` is the tag's text after its
  // name.
  bool Start(const std::string& name, std::uint32_t flags, bool selfClosing,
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
    stack_.push_back({name, flags, id});
    if (flags & kForeign) ++foreignDepth_;
    if ((flags & kMarker) && foreignDepth_ == 0) formatting_.push_back({});
    return false;
  }

  // Returns true when the end tag belongs to a start tag that was cut out.
  bool End(const std::string& name) {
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

  // Text: the parser opens the formatting elements that were closed around it again first.
  void Text() {
    if (foreignDepth_ == 0) Reopen();
  }

  bool InForeign() const { return foreignDepth_ > 0; }

  // The elements opened again so far.
  std::size_t reopened() const { return reopened_; }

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

  // The parser's reconstruction of the active formatting elements: the last entries after the
  // last marker that were closed (by an implied close, or taken out around a block) are opened
  // again, in order, inside the current element.
  void Reopen() {
    std::size_t first = formatting_.size();
    while (first > 0 && !formatting_[first - 1].name.empty() && !formatting_[first - 1].open) {
      --first;
    }
    for (std::size_t i = first; i < formatting_.size(); ++i) {
      stack_.push_back({formatting_[i].name, Classify(formatting_[i].name), formatting_[i].id});
      formatting_[i].open = true;
      ++reopened_;
    }
  }

  // Formatting elements stay on the parser's list after an implied close (a new paragraph
  // closes the one they are in) and are opened again wherever text follows, once for each. The
  // list, after its last marker, is held to the limit; the same element with the same attributes
  // counts three times at most, as the parser keeps no more, and a link ends the one before it.
  // Returns false when the element must be cut out.
  bool AddFormatting(const std::string& name, std::uint32_t flags, std::string_view attributes,
                     std::uint32_t& id) {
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

  bool HasFormatting(const std::string& name) const {
    for (std::size_t i = formatting_.size(); i-- > 0 && !formatting_[i].name.empty();) {
      if (formatting_[i].name == name) return true;
    }
    return false;
  }

  bool InScope(const std::string& name) const {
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
  void Adopt(const std::string& name) {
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
  void RemoveFormatting(const std::string& name) {
    for (std::size_t i = formatting_.size(); i-- > 0 && !formatting_[i].name.empty();) {
      if (formatting_[i].name == name) {
        formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }

  void PopTo(std::size_t index) {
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
  void CloseNearest(std::uint32_t wanted, std::uint32_t stop) {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i].flags & wanted) {
        PopTo(i);
        return;
      }
      if (stack_[i].flags & stop) return;
    }
  }

  void CloseNearestNamed(const std::string& name, std::uint32_t stop) {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i].name == name) {
        PopTo(i);
        return;
      }
      if (stack_[i].flags & stop) return;
    }
  }

  // A row straight in a table gets a table body, a cell straight in a table or a body a row.
  void OpenImpliedParents(std::uint32_t flags) {
    if (!(flags & (kRow | kCell)) || stack_.empty() || stack_.size() + 2 > maxDepth_) return;
    if (stack_.back().flags & kTableElement) stack_.push_back({"tbody", kSection});
    if ((flags & kCell) && (stack_.back().flags & kSection)) stack_.push_back({"tr", kRow});
  }

  void PopIfTop(std::uint32_t wanted) {
    if (!stack_.empty() && (stack_.back().flags & wanted)) PopTo(stack_.size() - 1);
  }

  void CloseImplied(const std::string& name, std::uint32_t flags) {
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

  std::size_t maxDepth_;
  std::size_t maxFormatting_;
  std::vector<Open> stack_;
  std::vector<Formatting> formatting_;
  std::uint32_t lastId_ = 0;
  std::size_t reopened_ = 0;
  std::unordered_map<std::string, int> dropped_;
  int foreignDepth_ = 0;
};

class Scanner {
 public:
  Scanner(std::string_view html, const ParserLimits& limits)
      : html_(html), limits_(limits), open_(limits.maxDepth, limits.maxFormatting) {}

  // Collects the byte ranges to cut.
  void Run() {
    std::size_t pos = 0;
    while (pos < html_.size()) {
      if (nodes_ + open_.reopened() > limits_.maxNodes) {
        cuts_.emplace_back(pos, html_.size());
        return;
      }
      const void* lt = std::memchr(html_.data() + pos, '<', html_.size() - pos);
      if (!lt) return;
      const auto next = static_cast<std::size_t>(static_cast<const char*>(lt) - html_.data());
      if (next > pos) {
        open_.Text();
        ++nodes_;
      }
      pos = next;
      if (!Markup(pos)) return;
    }
  }

  const std::vector<std::pair<std::size_t, std::size_t>>& cuts() const { return cuts_; }

 private:
  static constexpr std::size_t kEnd = std::string_view::npos;

  char At(std::size_t i) const { return i < html_.size() ? html_[i] : '\0'; }

  bool StartsWith(std::size_t pos, std::string_view text) const {
    return html_.substr(pos, text.size()) == text;
  }

  std::size_t After(std::size_t pos, std::string_view text) const {
    const std::size_t found = html_.find(text, pos);
    return found == kEnd ? kEnd : found + text.size();
  }

  // Handles the markup at html_[pos] == '<' and moves pos past it; false at the end of the page.
  bool Markup(std::size_t& pos) {
    const char next = At(pos + 1);
    const bool tag = IsAlpha(next) || (next == '/' && IsAlpha(At(pos + 2)));
    if (!tag) ++nodes_;  // a comment, a doctype or a text
    if (next == '!') {
      if (StartsWith(pos, "<!--")) {
        pos = After(pos + 2, "-->");
      } else if (open_.InForeign() && StartsWith(pos, "<![CDATA[")) {
        pos = After(pos + 9, "]]>");
      } else {
        pos = After(pos + 2, ">");
      }
    } else if (next == '?') {
      pos = After(pos + 2, ">");
    } else if (next == '/') {
      if (IsAlpha(At(pos + 2))) return EndTag(pos);
      pos = After(pos + 2, ">");
    } else if (IsAlpha(next)) {
      return StartTag(pos);
    } else {
      open_.Text();  // a "<" that starts no markup is text
      ++pos;
    }
    return pos != kEnd;
  }

  std::size_t TagName(std::size_t i, std::string& name) const {
    name.clear();
    while (i < html_.size() && !IsSpace(html_[i]) && html_[i] != '/' && html_[i] != '>') {
      name += Lower(html_[i]);
      ++i;
    }
    return i;
  }

  // Reads the attributes from i to the tag's '>'; returns the position after it, or kEnd when
  // the page ends inside the tag. `countAttributes` cuts attributes beyond the limit.
  std::size_t Attributes(std::size_t i, bool countAttributes, bool& selfClosing) {
    int count = 0;
    selfClosing = false;
    while (true) {
      while (i < html_.size() && (IsSpace(html_[i]) || html_[i] == '/')) {
        selfClosing = html_[i] == '/';
        ++i;
      }
      if (i >= html_.size()) return kEnd;
      if (html_[i] == '>') return i + 1;
      selfClosing = false;
      const std::size_t start = i;
      ++i;  // the first character belongs to the name, even '='
      while (i < html_.size() && !IsSpace(html_[i]) && html_[i] != '/' && html_[i] != '>' &&
             html_[i] != '=') {
        ++i;
      }
      std::size_t j = i;
      while (j < html_.size() && IsSpace(html_[j])) ++j;
      if (At(j) == '=') {
        ++j;
        while (j < html_.size() && IsSpace(html_[j])) ++j;
        const char quote = At(j);
        if (quote == '"' || quote == '\'') {
          const std::size_t close = html_.find(quote, j + 1);
          if (close == kEnd) return kEnd;
          i = close + 1;
        } else {
          while (j < html_.size() && !IsSpace(html_[j]) && html_[j] != '>') ++j;
          i = j;
        }
      }
      if (countAttributes && ++count > limits_.maxAttributes) {
        cuts_.emplace_back(start, i);
      } else if (countAttributes) {
        ++nodes_;
      }
    }
  }

  bool EndTag(std::size_t& pos) {
    const std::size_t start = pos;
    bool selfClosing;
    std::size_t i = TagName(pos + 2, name_);
    pos = Attributes(i, false, selfClosing);
    if (pos == kEnd) return false;
    if (open_.End(name_)) cuts_.emplace_back(start, pos);
    return true;
  }

  bool StartTag(std::size_t& pos) {
    const std::size_t start = pos;
    const std::size_t cutsBefore = cuts_.size();
    const std::size_t nodesBefore = nodes_;
    bool selfClosing;
    std::size_t i = TagName(pos + 1, name_);
    pos = Attributes(i, true, selfClosing);
    if (pos == kEnd) return false;
    const std::uint32_t flags = Classify(name_);
    if (open_.Start(name_, flags, selfClosing, html_.substr(i, pos - i))) {
      cuts_.resize(cutsBefore);
      cuts_.emplace_back(start, pos);
      nodes_ = nodesBefore;
      return true;
    }
    ++nodes_;
    if (flags & kPlainText) return false;
    if ((flags & kRawText) && !open_.InForeign()) pos = RawTextEnd(pos);
    return pos != kEnd;
  }

  // The position of the end tag that closes a raw text element named name_.
  std::size_t RawTextEnd(std::size_t pos) const {
    while ((pos = html_.find("</", pos)) != kEnd) {
      std::size_t i = pos + 2;
      std::size_t k = 0;
      while (k < name_.size() && Lower(At(i + k)) == name_[k]) ++k;
      const char after = At(i + k);
      if (k == name_.size() && (IsSpace(after) || after == '/' || after == '>')) return pos;
      pos += 2;
    }
    return kEnd;
  }

  std::string_view html_;
  const ParserLimits& limits_;
  OpenElements open_;
  std::string name_;
  std::vector<std::pair<std::size_t, std::size_t>> cuts_;
  std::size_t nodes_ = 0;  // the parser's nodes and attributes so far, but those opened again
};

}  // namespace

bool TrimToParserLimits(std::string_view html, std::string& trimmed, const ParserLimits& limits) {
  Scanner scanner(html, limits);
  scanner.Run();
  if (scanner.cuts().empty()) return false;
  trimmed.clear();
  trimmed.reserve(html.size());
  std::size_t pos = 0;
  for (auto [from, to] : scanner.cuts()) {
    trimmed.append(html.substr(pos, from - pos));
    pos = to;
  }
  trimmed.append(html.substr(pos));
  return true;
}

}  // namespace tvsched
