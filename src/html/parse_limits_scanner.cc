#include "html/parse_limits_scanner.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "html/parse_limits_open_elements.h"
#include "html/parse_limits_tags.h"
#include "util/ascii.h"

namespace tvsched::prepass {

namespace {

// Collects the ranges to cut and counts the tree on the way.
class Scanner {
 public:
  Scanner(std::string_view html, const ParserLimits& limits)
      : html_(html), limits_(limits), open_(limits.maxDepth, limits.maxFormatting) {}

  // Collects the byte ranges to cut.
  void Run();

  std::vector<std::pair<std::size_t, std::size_t>> TakeCuts() { return std::move(cuts_); }
  std::size_t nodes() const { return nodes_ + open_.reopened(); }
  std::size_t depth() const { return open_.deepest(); }

 private:
  static constexpr std::size_t kEnd = std::string_view::npos;

  char At(std::size_t i) const { return i < html_.size() ? html_[i] : '\0'; }
  bool StartsWith(std::size_t pos, std::string_view text) const;
  std::size_t After(std::size_t pos, std::string_view text) const;
  bool Markup(std::size_t& pos);
  std::size_t TagName(std::size_t i, std::string& name) const;
  std::size_t Attributes(std::size_t i, bool countAttributes, bool& selfClosing);
  bool EndTag(std::size_t& pos);
  bool StartTag(std::size_t& pos);
  std::size_t RawTextEnd(std::size_t pos) const;
  // A range to cut, joined to the one before when it starts where that ends: a run of cut tags
  // is one range, however long it is.
  void Cut(std::size_t from, std::size_t to) {
    if (!cuts_.empty() && cuts_.back().second == from) {
      cuts_.back().second = to;
    } else {
      cuts_.emplace_back(from, to);
    }
  }

  std::string_view html_;
  ParserLimits limits_;
  OpenElements open_;
  std::string name_;
  std::vector<std::pair<std::size_t, std::size_t>> cuts_;
  std::size_t nodes_ = 0;  // the parser's nodes and attributes so far, but those opened again
};

void Scanner::Run() {
  std::size_t pos = 0;
  while (pos < html_.size()) {
    if (nodes() > limits_.maxNodes) {
      Cut(pos, html_.size());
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

bool Scanner::StartsWith(std::size_t pos, std::string_view text) const {
  return html_.substr(pos, text.size()) == text;
}

std::size_t Scanner::After(std::size_t pos, std::string_view text) const {
  const std::size_t found = html_.find(text, pos);
  return found == kEnd ? kEnd : found + text.size();
}

// Handles the markup at html_[pos] == '<' and moves pos past it; false at the end of the page.
bool Scanner::Markup(std::size_t& pos) {
  const char next = At(pos + 1);
  const bool tag = IsAsciiLetter(next) || (next == '/' && IsAsciiLetter(At(pos + 2)));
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
    if (IsAsciiLetter(At(pos + 2))) return EndTag(pos);
    pos = After(pos + 2, ">");
  } else if (IsAsciiLetter(next)) {
    return StartTag(pos);
  } else {
    open_.Text();  // a "<" that starts no markup is text
    ++pos;
  }
  return pos != kEnd;
}

std::size_t Scanner::TagName(std::size_t i, std::string& name) const {
  name.clear();
  while (i < html_.size() && !IsHtmlSpace(html_[i]) && html_[i] != '/' && html_[i] != '>') {
    name += AsciiLower(html_[i]);
    ++i;
  }
  return i;
}

// Reads the attributes from i to the tag's '>'; returns the position after it, or kEnd when
// the page ends inside the tag. `countAttributes` cuts attributes beyond the limit.
std::size_t Scanner::Attributes(std::size_t i, bool countAttributes, bool& selfClosing) {
  int count = 0;
  selfClosing = false;
  while (true) {
    while (i < html_.size() && (IsHtmlSpace(html_[i]) || html_[i] == '/')) {
      selfClosing = html_[i] == '/';
      ++i;
    }
    if (i >= html_.size()) return kEnd;
    if (html_[i] == '>') return i + 1;
    selfClosing = false;
    const std::size_t start = i;
    ++i;  // the first character belongs to the name, even '='
    while (i < html_.size() && !IsHtmlSpace(html_[i]) && html_[i] != '/' && html_[i] != '>' &&
           html_[i] != '=') {
      ++i;
    }
    std::size_t j = i;
    while (j < html_.size() && IsHtmlSpace(html_[j])) ++j;
    if (At(j) == '=') {
      ++j;
      while (j < html_.size() && IsHtmlSpace(html_[j])) ++j;
      const char quote = At(j);
      if (quote == '"' || quote == '\'') {
        const std::size_t close = html_.find(quote, j + 1);
        if (close == kEnd) return kEnd;
        i = close + 1;
      } else {
        while (j < html_.size() && !IsHtmlSpace(html_[j]) && html_[j] != '>') ++j;
        i = j;
      }
    }
    if (countAttributes && ++count > limits_.maxAttributes) {
      Cut(start, i);
    } else if (countAttributes) {
      ++nodes_;
    }
  }
}

bool Scanner::EndTag(std::size_t& pos) {
  const std::size_t start = pos;
  bool selfClosing;
  std::size_t i = TagName(pos + 2, name_);
  pos = Attributes(i, false, selfClosing);
  if (pos == kEnd) return false;
  if (open_.End(name_)) Cut(start, pos);
  return true;
}

bool Scanner::StartTag(std::size_t& pos) {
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
    Cut(start, pos);
    nodes_ = nodesBefore;
    return true;
  }
  ++nodes_;
  if (flags & kPlainText) return false;
  if ((flags & kRawText) && !open_.InForeign()) pos = RawTextEnd(pos);
  return pos != kEnd;
}

// The position of the end tag that closes a raw text element named name_.
std::size_t Scanner::RawTextEnd(std::size_t pos) const {
  while ((pos = html_.find("</", pos)) != kEnd) {
    std::size_t i = pos + 2;
    std::size_t k = 0;
    while (k < name_.size() && AsciiLower(At(i + k)) == name_[k]) ++k;
    const char after = At(i + k);
    if (k == name_.size() && (IsHtmlSpace(after) || after == '/' || after == '>')) return pos;
    pos += 2;
  }
  return kEnd;
}

}  // namespace

PageScan ScanPage(std::string_view html, const ParserLimits& limits) {
  Scanner scanner(html, limits);
  scanner.Run();
  return {scanner.TakeCuts(), scanner.nodes(), scanner.depth()};
}

}  // namespace tvsched::prepass
