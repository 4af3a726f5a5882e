/*
 * Holds the parts of a site definition that act: testing a node against a NodeMatch, indexing
 * rules by tag, building page addresses and turning a telecast's fields into an item. A RuleIndex
 * narrows the rules to those that may match a node's tag, after which MatchesItsTag does the rest
 * of the test; Matches is the full test for a node that came through no index. NodeFacts carries
 * the tag and the last attribute lookup from one test to the next.
 */
#include "sites/site_definition.h"

#include <cstdio>

#include "html/markup_match.h"
#include "net/site_address.h"

namespace tvsched {

namespace {

bool NamedAsOneOf(const DomNode& node, const std::vector<NodeNameKey>& names) {
  for (const NodeNameKey& name : names) {
    if (name.Names(node)) return true;
  }
  return false;
}

std::string DateFieldText(const AddressPart& part, const DayDate& date) {
  if (part.field == AddressPart::Field::MonthName) return date.monthName;
  const unsigned number = part.field == AddressPart::Field::Day     ? date.day
                          : part.field == AddressPart::Field::Month ? date.month
                                                                    : date.year;
  // Day 7 gives "07", " 7" or "7" by form. The width is a minimum, so a year such as 2024 is
  // written whole in each of them.
  const char* format = part.form == AddressPart::Form::ZeroPadded    ? "%02u"
                       : part.form == AddressPart::Form::BlankPadded ? "%2u"
                                                                     : "%u";
  char text[16];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

}  // namespace

bool StartsWithClockTime(const char* text) {
  unsigned hours = 0;
  unsigned minutes = 0;
  // %2u skips blanks and takes at most two digits: "123:4" reads 12, meets 3 where the colon must
  // be, and so counts one number instead of two.
  return std::sscanf(text, "%2u:%2u", &hours, &minutes) == 2;
}

bool NodeFacts::AttributeIs(const std::string& name, const std::string& text) {
  // Names are compared by content, but only the address of the caller's string is kept, so that
  // string must outlive this object. Asking for another name replaces the lookup.
  if (!name_ || *name_ != name) {
    name_ = &name;
    found_.emplace(node_, name);
  }
  return found_->TextIs(text);
}

bool NodeMatch::Matches(NodeFacts& facts) const {
  const bool text = facts.tag() == kTextTag;
  switch (kind) {
    case Kind::Text:
    case Kind::ClockText:
      return text && MatchesItsTag(facts);
    case Kind::AnyElement:
      if (text) return false;
      break;
    case Kind::Element:
      // The names tell any node, one of no known tag too, so they are not asked again.
      if (!NamedAsOneOf(facts.node(), names)) return false;
      break;
  }
  return MatchesAttributes(facts);
}

// Call this only after MayMatch accepted the node's tag. For a node of a known tag the names are
// not checked here, so an element of the wrong name could pass on its attributes alone.
bool NodeMatch::MatchesItsTag(NodeFacts& facts) const {
  switch (kind) {
    case Kind::Text:
      return true;
    case Kind::ClockText:
      return StartsWithClockTime(NodeValueChars(facts.node()));
    case Kind::AnyElement:
      break;
    case Kind::Element:
      // A name of no known tag is told from the node's own name.
      if (facts.tag() == kUnknownTag && !NamedAsOneOf(facts.node(), names)) return false;
      break;
  }
  return MatchesAttributes(facts);
}

bool NodeMatch::MatchesAttributes(NodeFacts& facts) const {
  for (const auto& [name, value] : attributes) {
    if (!facts.AttributeIs(name, value)) return false;
  }
  return true;
}

bool NodeMatch::MayMatch(int tag) const {
  switch (kind) {
    case Kind::Text:
    case Kind::ClockText:
      return tag == kTextTag;
    case Kind::AnyElement:
      return tag != kTextTag;
    case Kind::Element:
      break;
  }
  for (const NodeNameKey& name : names) {
    if (name.MayName(tag)) return true;
  }
  return false;
}

RuleIndex::RuleIndex(const std::vector<const NodeMatch*>& matches)
    : elements_(static_cast<std::size_t>(kTagCount)) {
  // Rules are added in ascending order, so each list keeps the definition's order. The visitors
  // depend on that, since the first matching rule wins.
  for (std::size_t rule = 0; rule < matches.size(); ++rule) {
    if (matches[rule]->MayMatch(kTextTag)) texts_.push_back(rule);
    for (int tag = 0; tag < kTagCount; ++tag) {
      if (matches[rule]->MayMatch(tag)) elements_[static_cast<std::size_t>(tag)].push_back(rule);
    }
  }
}

const std::vector<std::size_t>& RuleIndex::For(const NodeFacts& node) const {
  static const std::vector<std::size_t> kNone;
  const int tag = node.tag();
  if (tag == kTextTag) return texts_;
  // A default-constructed index has no table by tag, so it answers with the empty list instead of
  // indexing into nothing.
  return elements_.empty() ? kNone : elements_[static_cast<std::size_t>(tag)];
}

std::string DayPageAddress(const SiteDefinition& site, const std::string& base,
                           const DayDate& date) {
  std::string address = base;
  for (const AddressPart& part : site.day.address) {
    address += part.field == AddressPart::Field::None ? part.text : DateFieldText(part, date);
  }
  return address;
}

std::optional<std::string> TelecastPageAddress(const TelecastPage& page, const std::string& base,
                                               const std::string& link) {
  if (page.links == TelecastPage::Links::Path) return SiteAddress(base, link);
  if (link.compare(0, base.size(), base) != 0) return std::nullopt;
  if (link.size() > base.size() && link[base.size()] != '/' && link[base.size()] != '?') {
    return std::nullopt;  // "http://site.test.other.host/"
  }
  return link;
}

SiteItem ItemOf(const SiteDefinition& site, const std::vector<std::string>& fields) {
  SiteItem item{fields[kTimeField], fields[kTitleField], {}};
  for (const std::vector<std::size_t>& note : site.notes) {
    // Only the first field with text is used: for fields 4 and 5, with 4 empty and 5 "Live", the
    // note is "Live". If all are empty, the item gets no note, not a blank one.
    for (const std::size_t field : note) {
      if (fields[field].empty()) continue;
      item.notes.push_back(fields[field]);
      break;
    }
  }
  return item;
}

}  // namespace tvsched
