/*
 * Turns the nodes of a page into telecasts or a telecast's text during one walk, steered by a
 * definition's rules. Enter offers a node to the landmark search first and then, while reading
 * goes on, to the block check and the rules; returning false stops the walk, which happens once
 * reading has ended and no landmark is left to meet. Finish must come after the walk, as it judges
 * the page by what was gathered.
 */
#include "sites/site_rules.h"

#include "html/markup_match.h"

namespace tvsched {

void LandmarkSearch::LookFor(NodeFacts& node) {
  for (std::size_t i = 0; i < landmarks_.size(); ++i) {
    const std::uint32_t bit = std::uint32_t{1} << i;
    // A landmark already met is not tried again, so first_ keeps its earliest node. Landmark 2 has
    // bit 4, and found_ refers to the page record, which is thus updated directly.
    if ((found_ & bit) || !landmarks_[i].Matches(node)) continue;
    found_ |= bit;
    first_[i] = node.node();
  }
}

namespace {

// Whether a node below the one the walk starts at matches.
class BelowSearch final : public PageVisitor {
 public:
  explicit BelowSearch(const NodeMatch& match) : match_(match) {}
  bool Enter(const DomNode& node, std::int32_t depth) override {
    NodeFacts facts(node);
    // Depth 0 is the landmark itself, which must not count as its own row. Each call overwrites
    // found, so the walk has to stop at a match for it to stay true.
    found = depth > 0 && match_.Matches(facts);
    return !found;
  }
  bool found = false;

 private:
  const NodeMatch& match_;
};

}  // namespace

void SiteDayVisitor::Finish() {
  page_.understood = !page_.telecasts.empty();
  // Without telecasts, landmarks are tried until one settles it: if the first holds a row and the
  // second holds none, the page is understood. This walks the kept nodes again, so the page must
  // still be loaded.
  for (const DomNode& landmark : landmarks_.first()) {
    if (page_.understood || landmark.empty()) continue;
    if (!day_.row) {
      page_.understood = true;
      continue;
    }
    BelowSearch row(*day_.row);
    Walk(landmark, row);
    page_.understood = !row.found;
  }
}

const DayRule* SiteDayVisitor::RuleFor(NodeFacts& node) const {
  const bool awaiting = awaited_ && next_ < awaited_->size();
  for (const std::size_t index : day_.index.For(node)) {
    const DayRule& rule = day_.rules[index];
    // With fields 0 and 1 awaited and 0 already filled, a rule whose condition is field 1 may
    // match and one whose condition is field 0 is passed over.
    if (rule.when && (!awaiting || (*awaited_)[next_] != *rule.when)) continue;
    if (rule.match.MatchesItsTag(node)) return &rule;
  }
  return nullptr;
}

void SiteDayVisitor::Fill(std::size_t field, std::string value) {
  if (field == kTimeField) {
    SiteTelecast& telecast = page_.telecasts.emplace_back();
    // Every field exists from the start, empty until filled, so later code can index by field
    // number. A value that comes before the first time has no telecast and is dropped.
    telecast.fields.resize(fieldCount_);
    telecast.fields[kTimeField] = std::move(value);
  } else if (!page_.telecasts.empty()) {
    page_.telecasts.back().fields[field] = std::move(value);
  }
}

bool SiteDayVisitor::StopReading() {
  reading_ = false;
  return !landmarks_.allFound();
}

bool SiteDayVisitor::Enter(const DomNode& node, std::int32_t) {
  NodeFacts facts(node);
  landmarks_.Look(facts);
  if (!reading_) return !landmarks_.allFound();
  if (day_.block && !block_.inside()) {
    if (day_.block->Matches(facts)) block_.Mark(node);
    return true;
  }
  const DayRule* rule = RuleFor(facts);
  if (!rule) {
    if (!IsText(node)) {
      awaited_ = nullptr;
    } else if (awaited_ && next_ < awaited_->size()) {
      // The position advances even when Fill drops the value, so the texts after it still reach
      // their own fields.
      Fill((*awaited_)[next_++], NodeValue(node));
    }
    return true;
  }
  if (rule->put) Fill(*rule->put, NodeValue(node));
  // Entries are applied in order: one that sets the time must precede those meant for the same
  // telecast.
  for (const auto& [field, attribute] : rule->set) Fill(field, AttributeValue(node, attribute));
  if (rule->next == DayRule::Next::Forget) {
    awaited_ = nullptr;
  } else if (rule->next == DayRule::Next::Await) {
    awaited_ = &rule->await;
    next_ = 0;
  }
  return rule->end ? StopReading() : true;
}

bool SiteDayVisitor::Leave(const DomNode& node, std::int32_t) {
  // Fields still awaited at the end of a block must not be filled by the first texts of the next
  // one.
  if (block_.Leaving(node)) awaited_ = nullptr;
  return reading_ || !landmarks_.allFound();
}

bool SitePageVisitor::StopReading() {
  reading_ = false;
  return !landmarks_.allFound();
}

bool SitePageVisitor::Enter(const DomNode& node, std::int32_t) {
  NodeFacts facts(node);
  landmarks_.Look(facts);
  if (!reading_) return !landmarks_.allFound();
  if (rules_.block && !blockMet_) {
    if (rules_.block->Matches(facts)) {
      block_.Mark(node);
      blockMet_ = true;
    }
    return true;
  }
  if (rules_.start && !started_) {
    started_ = rules_.start->Matches(facts);
    return true;
  }
  // The first matching rule settles the node, so a text that a rule matches is never added to the
  // page's text.
  for (const std::size_t index : rules_.index.For(facts)) {
    const PageRule& rule = rules_.rules[index];
    if (!rule.match.MatchesItsTag(facts)) continue;
    if (rule.separate) separatorPending_ = true;
    return rule.end ? StopReading() : true;
  }
  if (!IsText(node)) return true;
  if (rules_.texts == TelecastPage::Texts::First) {
    page_.text = NodeValue(node);
    return StopReading();
  }
  // Several separating elements in a row still give one separator, as the flag is cleared only
  // when a text is taken.
  if (separatorPending_) page_.text += rules_.separator;
  page_.text += NodeValue(node);
  separatorPending_ = false;
  return true;
}

bool SitePageVisitor::Leave(const DomNode& node, std::int32_t) {
  if (block_.Leaving(node)) return StopReading();
  return reading_ || !landmarks_.allFound();
}

}  // namespace tvsched
