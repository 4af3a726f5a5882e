#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "html/dom_node.h"
#include "records/day_date.h"
#include "records/records.h"

namespace tvsched {

// A channel site family as data: what its pages hold and how its telecasts become items. It is
// read from a definition file (definition_file.h, whose words doc/sites.md describes) and read
// pages with by the rules of site_rules.h.

// One node as the rules look at it: its tag, and the attribute that the last rule compared,
// looked up once for the rules after it that compare the same one.
class NodeFacts {
 public:
  explicit NodeFacts(const DomNode& node) : node_(node), tag_(NodeTag(node)) {}
  const DomNode& node() const { return node_; }
  int tag() const { return tag_; }
  // Whether the attribute `name` is `text`, as AttributeIs compares them.
  bool AttributeIs(const std::string& name, const std::string& text);

 private:
  const DomNode& node_;
  int tag_;
  const std::string* name_ = nullptr;
  std::optional<AttributeLookup> found_;
};

// What a rule, a block or a landmark looks for in a node: an element by its name (or any
// element) with attributes of whole values, or a text node (any, or one that starts with a
// clock time).
struct NodeMatch {
  enum class Kind { Element, AnyElement, Text, ClockText };
  Kind kind = Kind::Element;
  std::vector<NodeNameKey> names;  // Kind::Element: one of these names, in upper case
  // Each attribute's name and its whole value in narrow form, as AttributeIs compares them.
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string shown;  // how the definition writes it, for the messages

  bool Matches(NodeFacts& node) const;
  // Whether it may match a node of the tag (see NodeTag).
  bool MayMatch(int tag) const;
  // Matches, for a match that MayMatch the node's tag.
  bool MatchesItsTag(NodeFacts& node) const;

 private:
  bool MatchesAttributes(NodeFacts& node) const;
};

// Which of a list of rules may match a node of each tag, in their order: the rules a node needs
// to be tried with.
class RuleIndex {
 public:
  RuleIndex() = default;
  explicit RuleIndex(const std::vector<const NodeMatch*>& matches);
  const std::vector<std::size_t>& For(const NodeFacts& node) const;

 private:
  std::vector<std::vector<std::size_t>> elements_;  // by tag
  std::vector<std::size_t> texts_;
};

// Whether the text starts with a clock time as sites write it: one or two digits of hours, a
// colon, one or two of minutes, blanks allowed before either number ("07:30", " 9:5 News").
bool StartsWithClockTime(const char* text);

// The fields of a telecast, by number: these four first, then the definition's own in the order
// it first names them.
inline constexpr std::size_t kTimeField = 0;  // filling it opens a telecast
inline constexpr std::size_t kTitleField = 1;
inline constexpr std::size_t kLinkField = 2;  // the address of the telecast's own page
inline constexpr std::size_t kPageField = 3;  // the text of that page
inline constexpr std::size_t kFirstOwnField = 4;

// One rule of a day listing: what it does to the node it matches and to the fields that the
// next texts fill.
struct DayRule {
  NodeMatch match;
  std::optional<std::size_t> when;  // matches only while this field is the next to be filled
  enum class Next { Forget, Keep, Await };
  Next next = Next::Forget;
  std::vector<std::size_t> await;  // Next::Await: the fields the next texts fill, in order
  std::vector<std::pair<std::size_t, std::string>> set;  // fields that take an attribute's value
  std::optional<std::size_t> put;                        // a text rule: the field the text fills
  bool end = false;                                      // nothing after the node is read
};

// One rule of a telecast page.
struct PageRule {
  NodeMatch match;
  bool separate = false;  // the next text taken goes behind the separator
  bool end = false;       // nothing after the node is read
};

// The address of a day page: the parts of its template, each a text as it is or a field of the
// date.
struct AddressPart {
  enum class Field { None, Day, Month, Year, MonthName };
  enum class Form { Plain, ZeroPadded, BlankPadded };  // as many digits as it has, or two
  Field field = Field::None;
  Form form = Form::Plain;
  std::string text;  // Field::None
};

// The most landmarks of one kind of page: which of them a page held is kept as the bits of a
// std::uint32_t (see site_rules.h).
inline constexpr std::size_t kMostLandmarks = std::numeric_limits<std::uint32_t>::digits;

struct DayListing {
  std::vector<AddressPart> address;  // a path on the site, "/" or "?" first
  std::optional<NodeMatch> block;    // the elements that hold the telecasts (none: the page)
  std::vector<DayRule> rules;
  RuleIndex index;  // of the rules
  // What a day page always holds (its listing's block), and the element that each telecast of
  // the listing stands in: a landmark without one is a day with nothing on.
  std::vector<NodeMatch> landmarks;
  std::optional<NodeMatch> row;
};

struct TelecastPage {
  enum class Links { Path, Address };  // paths on the site ("/x"), or whole addresses on it
  Links links = Links::Path;
  std::optional<NodeMatch> block;   // the element that holds the text; the reading ends with it
  std::optional<NodeMatch> start;   // the element the text is taken from on
  enum class Texts { First, All };  // the first text taken alone, or every text joined
  Texts texts = Texts::All;
  std::string separator;
  std::vector<PageRule> rules;
  RuleIndex index;  // of the rules
  std::vector<NodeMatch> landmarks;
};

// A channel the site gives announces for, and where the site is.
struct SiteChannel {
  std::string id;              // the operator's channel id
  std::string label;           // the first word of the progress line while it is read
  std::string address;         // the site's base address, unless the setting names another
  std::string addressSetting;  // the environment variable of the base address, or empty
};

struct SiteDefinition {
  std::string key;     // its file's name without ".toml": "spti"
  std::string name;    // what the site family is called
  std::string source;  // where it was read from: a file's path, or "built in"
  std::string digest;  // of the definition's bytes (SHA-256), which names its readers
  std::vector<SiteChannel> channels;
  std::vector<std::string> fields;  // the fields' names, by number
  DayListing day;
  std::optional<TelecastPage> page;  // none: the telecasts' links lead nowhere
  SiteItemForm form = SiteItemForm::TitleAndNotes;
  std::vector<std::vector<std::size_t>> notes;  // each note: the first of its fields not empty
  std::string zone;                             // its times' zone; empty: the sites' zone
};

// The day page's address on the site at `base` for `date`.
std::string DayPageAddress(const SiteDefinition& site, const std::string& base,
                           const DayDate& date);

// The address of a telecast page that `link` (narrow text, as the page gives it) leads to on the
// site at `base`, or none when it leads off the site.
std::optional<std::string> TelecastPageAddress(const TelecastPage& page, const std::string& base,
                                               const std::string& link);

// A telecast's item, from its fields (UTF-8).
SiteItem ItemOf(const SiteDefinition& site, const std::vector<std::string>& fields);

}  // namespace tvsched
