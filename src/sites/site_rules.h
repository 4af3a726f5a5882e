#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "html/page_visitor.h"
#include "sites/site_definition.h"

namespace tvsched {

// What a channel site's pages give, as the page cache keeps it beside them.

// One telecast of a day page: its fields (UTF-8), by number (see site_definition.h).
struct SiteTelecast {
  std::vector<std::string> fields;
};

// A day page: its telecasts in the page's order, which of its landmarks it holds (bit i: the
// definition's landmark i), and whether it was understood: it gave a telecast, or it holds a
// landmark with no row in it (a day with nothing on).
struct SiteDayPage {
  std::vector<SiteTelecast> telecasts;
  std::uint32_t landmarks = 0;
  bool understood = false;
};

// A telecast page: its text, which of its landmarks it holds, and whether it was understood:
// it holds one.
struct SiteTelecastPage {
  std::string text;
  std::uint32_t landmarks = 0;
  bool understood = false;
};

// The landmarks of one kind of page that a walk has met.
class LandmarkSearch {
 public:
  explicit LandmarkSearch(const std::vector<NodeMatch>& landmarks, std::uint32_t& found)
      : landmarks_(landmarks), found_(found), first_(landmarks.size()) {}

  void Look(NodeFacts& node) {
    if (!allFound()) LookFor(node);
  }
  bool allFound() const { return found_ == AllOf(landmarks_.size()); }

  // The bits of `count` landmarks (at most kMostLandmarks).
  static std::uint32_t AllOf(std::size_t count) {
    return count >= kMostLandmarks ? ~std::uint32_t{0} : (std::uint32_t{1} << count) - 1;
  }

  // Where the walk met each landmark first (empty: it did not).
  const std::vector<DomNode>& first() const { return first_; }

 private:
  void LookFor(NodeFacts& node);

  const std::vector<NodeMatch>& landmarks_;
  std::uint32_t& found_;
  std::vector<DomNode> first_;
};

// Reads a day page by the definition's day rules. Outside the definition's blocks (if it has
// any) no rule applies. Each node goes to the first rule that matches it: a rule awaits the
// fields that the next texts fill, keeps what is awaited, or (as every element that no rule
// matches does) forgets it. A text that no rule matches fills the next awaited field, and
// filling the time opens a telecast; the other fields go to the last telecast opened.
class SiteDayVisitor final : public PageVisitor {
 public:
  SiteDayVisitor(const SiteDefinition& site, SiteDayPage& page)
      : day_(site.day),
        fieldCount_(site.fields.size()),
        page_(page),
        landmarks_(day_.landmarks, page.landmarks) {}

  bool Enter(const DomNode& node, std::int32_t depth) override;
  bool Leave(const DomNode& node, std::int32_t depth) override;
  // After the walk: sets whether the page was understood.
  void Finish();

 private:
  const DayRule* RuleFor(NodeFacts& node) const;
  void Fill(std::size_t field, std::string value);
  // The walk goes on after the reading ends only while a landmark is still to be met.
  bool StopReading();

  const DayListing& day_;
  std::size_t fieldCount_;
  SiteDayPage& page_;
  LandmarkSearch landmarks_;
  InsideElement block_;
  const std::vector<std::size_t>* awaited_ = nullptr;  // what the next texts fill
  std::size_t next_ = 0;                               // of them, the next one
  bool reading_ = true;
};

// Reads a telecast page by the definition's page rules: inside the block (if any), from its
// start element on (if any), each text is taken (the first alone, or all of them joined, the
// separator before a text that a separating element came before); a rule may end the reading,
// and so does the end of the block.
class SitePageVisitor final : public PageVisitor {
 public:
  SitePageVisitor(const TelecastPage& rules, SiteTelecastPage& page)
      : rules_(rules), page_(page), landmarks_(rules.landmarks, page.landmarks) {}

  bool Enter(const DomNode& node, std::int32_t depth) override;
  bool Leave(const DomNode& node, std::int32_t depth) override;
  // After the walk: sets whether the page was understood.
  void Finish() { page_.understood = page_.landmarks != 0; }

 private:
  bool StopReading();

  const TelecastPage& rules_;
  SiteTelecastPage& page_;
  LandmarkSearch landmarks_;
  InsideElement block_;
  bool blockMet_ = false;
  bool started_ = false;
  bool separatorPending_ = false;
  bool reading_ = true;
};

}  // namespace tvsched
