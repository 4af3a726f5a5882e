/*
 * Turns the TOML text of a site definition into a SiteDefinition, or into one line that places the
 * first fault. ReadSiteDefinition parses the text and hands the document to Read, which goes
 * through the tables from the channels to the time settings. A failed check leaves by a Fault
 * exception, so the code after it relies on what was checked. The day rules number the telecast
 * fields in one shared Fields object, and the notes look names up in it, so the day must be read
 * before the notes.
 */
#include "sites/definition_file.h"

#include <algorithm>
#include <initializer_list>
#include <map>

#include "net/site_address.h"
#include "records/digest.h"
#include "records/site_zone.h"
#include "sites/toml_table.h"
#include "text/narrow_text.h"
#include "util/ascii.h"

namespace tvsched {

namespace {

// A word starts with a letter: "day2" and "short_text" pass, "2day" and "_x" do not. The test for
// an empty text must come first, since front() needs a character.
bool IsLowerWord(std::string_view text) {
  if (text.empty() || !IsAsciiLower(text.front())) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return IsAsciiLower(c) || IsAsciiDigit(c) || c == '_'; });
}

// An empty text holds no controls and gives false, so callers that need a text test for empty
// themselves.
bool HasControls(std::string_view text) {
  return std::any_of(text.begin(), text.end(), IsAsciiControl);
}

// Must stay above kDayRuleKeys, which is built from this list at start-up: objects of one source
// file are initialized in the order they are defined.
const std::vector<const char*> kMatchKeys = {"element", "text", "class", "id", "attribute"};

// The keys of a table: those of a match, then `more`.
std::vector<const char*> MatchKeysAnd(std::initializer_list<const char*> more) {
  std::vector<const char*> keys = kMatchKeys;
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

const std::vector<const char*> kDayRuleKeys =
    MatchKeysAnd({"when", "await", "keep", "set", "put", "end"});

// An element's name as the page dump shows it: letters, digits and "-", in upper case.
std::string ElementName(const Table& table, const toml::node& node) {
  const std::string name = table.StringOf(node, "element");
  const bool valid = !name.empty() && IsAsciiLetter(name.front()) &&
                     std::all_of(name.begin(), name.end(),
                                 [](char c) { return IsAsciiLetterOrDigit(c) || c == '-'; });
  // "*" fails the letter test and is let through here; whether it may stand beside other names is
  // for ReadMatch to decide, which sees the whole list.
  if (!valid && name != "*") {
    table.Fail(
        node, "element",
        "must be an element's name (letters, digits and \"-\") or \"*\", not " + Quoted(name));
  }
  // Upper case makes "div" and "DIV" in a definition the same name.
  return AsciiUppered(name);
}

// What a table says of the node it looks for. `elementsOnly`: a text is no match here.
NodeMatch ReadMatch(const Table& table, bool elementsOnly) {
  // Exactly one of "element" and "text" must be there. The text branch returns early, so below it
  // `element` is known not to be null. `shown` grows along with the match as its readable form for
  // messages.
  NodeMatch match;
  const toml::node* element = table.Find("element");
  const toml::node* text = table.Find("text");
  if (element && text) {
    FailAt(table.source(), table.context() + " takes \"element\" or \"text\", not both");
  }
  if (!element && !text) {
    FailAt(table.source(), table.context() + " needs \"element\"" +
                               (elementsOnly ? std::string() : std::string(" or \"text\"")));
  }
  if (text) {
    if (elementsOnly) table.Fail(*text, "text", "cannot match a text here; name an element");
    // Choice gives the position of the word in its list, so the order of the list decides the
    // kind: "any" is 0 and becomes Text, "clock" becomes ClockText.
    match.kind = table.Choice("text", {"any", "clock"}) == 0 ? NodeMatch::Kind::Text
                                                             : NodeMatch::Kind::ClockText;
    match.shown = "text " + table.StringOf(*text, "text");
    // These keys are in the table's list of known keys because an element may have them, so a text
    // match has to refuse them itself.
    for (const char* key : {"class", "id", "attribute"}) {
      if (const toml::node* node = table.Find(key)) {
        table.Fail(*node, key, "is for an element, not a text");
      }
    }
    return match;
  }
  // "element" is one name or an array of alternatives. Both end up in one list, so the checks
  // below hold for either form.
  std::vector<std::string> names;
  if (element->is_array()) {
    for (const toml::node& each : *element->as_array()) names.push_back(ElementName(table, each));
    if (names.empty()) table.Fail(*element, "element", "must name at least one element");
  } else {
    names.push_back(ElementName(table, *element));
  }
  // "*" already matches whatever a further name could, so it is accepted only as the single entry,
  // and then no names are stored.
  if (std::find(names.begin(), names.end(), "*") != names.end()) {
    if (names.size() > 1) table.Fail(*element, "element", "takes \"*\" alone");
    match.kind = NodeMatch::Kind::AnyElement;
    match.shown = "any element";
  } else {
    for (std::string& name : names) {
      // The name must be added to `shown` before the next statement moves it away. For ["td",
      // "th"] this gives "TD or TH".
      match.shown += (match.shown.empty() ? "" : " or ") + name;
      match.names.emplace_back(std::move(name));
    }
  }
  // Adds one condition to both forms of the match: the narrow text that is compared and the value
  // as the definition wrote it, for messages.
  const auto attribute = [&](const std::string& name, const std::string& value) {
    match.attributes.emplace_back(name, ToNarrow(value));
    match.shown += " " + name + "=" + Quoted(value);
  };
  // "class" and "id" are short forms of entries in the "attribute" table and are stored in the
  // same list, ahead of those entries.
  for (const char* key : {"class", "id"}) {
    if (const auto value = table.OptionalString(key)) attribute(key, *value);
  }
  if (const toml::node* node = table.Find("attribute")) {
    for (auto&& [name, value] : table.TableOf(*node, "attribute")) {
      if (!value.is_string()) {
        FailAt(value.source(), "the attribute " + Quoted(name.str()) + " in " + table.context() +
                                   " must be a string, not " + TypeName(value));
      }
      attribute(AsciiLowered(name.str()), value.as_string()->get());
    }
  }
  return match;
}

// Block, row and start are read here. Without the key the result is empty; with it, only an
// element is accepted. The longer context, such as "day.block", lets messages name the inner
// table.
std::optional<NodeMatch> OptionalMatch(const Table& table, const char* key) {
  const toml::node* node = table.Find(key);
  if (!node) return std::nullopt;
  return ReadMatch(Table(table.TableOf(*node, key), table.context() + "." + key, kMatchKeys), true);
}

// A landmark may be a text as well as an element. A missing key and an empty list are separate
// faults: Required catches the first, the test after the loop the second. The landmarks are read
// before they are counted, so a malformed one is reported ahead of there being too many.
std::vector<NodeMatch> Landmarks(const Table& table) {
  const toml::node& node = table.Required("landmarks");
  std::vector<NodeMatch> landmarks;
  for (const toml::table* each : table.Tables("landmarks")) {
    landmarks.push_back(ReadMatch(Table(*each, table.context() + ".landmarks", kMatchKeys), false));
  }
  if (landmarks.empty()) table.Fail(node, "landmarks", "must name at least one landmark");
  if (landmarks.size() > kMostLandmarks) {
    table.Fail(node, "landmarks",
               "names " + std::to_string(landmarks.size()) + " landmarks; at most " +
                   std::to_string(kMostLandmarks));
  }
  return landmarks;
}

// The address template of the day page: "/schedule/{year}/{month:02}/{day:_2}".
std::vector<AddressPart> AddressTemplate(const Table& table) {
  const toml::node& node = table.Required("address");
  const std::string text = table.StringOf(node, "address");
  if ((text.empty() || (text.front() != '/' && text.front() != '?')) || HasControls(text) ||
      text.find(' ') != std::string::npos) {
    table.Fail(node, "address",
               "must be a path on the site, starting with \"/\" or \"?\", without blanks, not " +
                   Quoted(text));
  }
  // The template is cut into literal parts and date fields in the order they stand.
  // "/s/{year}/{day:02}" gives the literal "/s/", the year, the literal "/" and the day padded
  // with a zero. `at` is the start of what has not been cut yet.
  std::vector<AddressPart> parts;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find_first_of("{}", at);
    // A brace right at `at` means there is no literal before it, as between the fields of
    // "{year}{month}", so no empty part is stored. When no brace is left, the rest of the text is
    // the last part.
    if (open != at) {
      parts.push_back({AddressPart::Field::None, AddressPart::Form::Plain,
                       text.substr(at, open == std::string::npos ? open : open - at)});
      if (open == std::string::npos) break;
    }
    const std::size_t close = text.find('}', open);
    // This test must come before the field is cut out: for a stray "}" `close` equals `open`, and
    // the length close - open - 1 would wrap around.
    if (text[open] == '}' || close == std::string::npos) {
      table.Fail(node, "address", "has a \"" + std::string(1, text[open]) + "\" of no field");
    }
    const std::string field = text.substr(open + 1, close - open - 1);
    // The key is everything between the braces, padding included. The year and the month's name
    // have only a plain form, so "year:02" is an unknown field.
    static const std::map<std::string, AddressPart, std::less<>> kFields = {
        {"day", {AddressPart::Field::Day, AddressPart::Form::Plain, {}}},
        {"day:02", {AddressPart::Field::Day, AddressPart::Form::ZeroPadded, {}}},
        {"day:_2", {AddressPart::Field::Day, AddressPart::Form::BlankPadded, {}}},
        {"month", {AddressPart::Field::Month, AddressPart::Form::Plain, {}}},
        {"month:02", {AddressPart::Field::Month, AddressPart::Form::ZeroPadded, {}}},
        {"month:_2", {AddressPart::Field::Month, AddressPart::Form::BlankPadded, {}}},
        {"year", {AddressPart::Field::Year, AddressPart::Form::Plain, {}}},
        {"month_name", {AddressPart::Field::MonthName, AddressPart::Form::Plain, {}}},
    };
    const auto known = kFields.find(field);
    if (known == kFields.end()) {
      table.Fail(node, "address",
                 "has an unknown field " + Quoted("{" + field + "}") +
                     "; the fields are {day}, {month}, {year} and {month_name}, and {day:02} or "
                     "{day:_2} for two digits with a zero or a blank (so {month:02}, {month:_2})");
    }
    parts.push_back(known->second);
    at = close + 1;
  }
  return parts;
}

// The fields of the telecasts, numbered as the definition first names them.
class Fields {
 public:
  // A field's number is its place in this list, so the fixed names get 0 to 3 and the first new
  // name of a definition gets 4. "page" must stay at the place that kPageField stands for, since
  // Named returns that constant for it.
  Fields() : names_{"time", "title", "link", "page"} {}

  // A field that a day rule fills: `what` is how the message begins ("\"await\" in day.rule").
  std::size_t Filled(const std::string& name, const toml::source_region& at,
                     const std::string& what) {
    // Returns the number of a known name or appends a new one, so rules that name the same field
    // share its number. With "genre" as the first new name, its first use gives 4 and later uses
    // give 4 again.
    if (!IsLowerWord(name)) {
      FailAt(at, what + " must be a field's name (lower-case letters, digits and \"_\"), not " +
                     Quoted(name));
    }
    // Has to come before the search, which would find "page" among the fixed names and accept it.
    if (name == "page") {
      FailAt(at, what +
                     " names \"page\", the text of the telecast's own page, which no day "
                     "rule fills");
    }
    const auto at_name = std::find(names_.begin(), names_.end(), name);
    if (at_name != names_.end()) return static_cast<std::size_t>(at_name - names_.begin());
    names_.push_back(name);
    return names_.size() - 1;
  }

  std::size_t Filled(const Table& table, const toml::node& node, const char* key) {
    return Filled(table.StringOf(node, key), node.source(), Quoted(key) + " in " + table.context());
  }

  // A field that must be filled: by a day rule, or "page" when there are telecast pages.
  std::size_t Named(const Table& table, const toml::node& node, const char* key, bool pages) const {
    // Only looks names up and never adds one, so a misspelled name in "when" or "notes" is a fault
    // instead of a new field that stays empty.
    const std::string name = table.StringOf(node, key);
    if (name == "page" && pages) return kPageField;
    const auto at = std::find(names_.begin(), names_.end(), name);
    if (at == names_.end() || name == "page") {
      table.Fail(node, key,
                 "names " + Quoted(name) +
                     (name == "page" ? ", but the definition has no [page]"
                                     : ", a field that no day rule fills"));
    }
    return static_cast<std::size_t>(at - names_.begin());
  }

  // Moves the names out, so nothing may be looked up or added afterwards; Read calls it last.
  std::vector<std::string> Take() { return std::move(names_); }

 private:
  std::vector<std::string> names_;
};

// Call it when the rules are complete: the pointers lead into the vector, and a later push_back
// could move the matches. They are in the order of the rules.
template <typename Rule>
RuleIndex IndexOf(const std::vector<Rule>& rules) {
  std::vector<const NodeMatch*> matches;
  for (const Rule& rule : rules) matches.push_back(&rule.match);
  return RuleIndex(matches);
}

// Reads one rule except for its "when", which ReadDay resolves later. "set" belongs to element
// rules and "put" to text rules, so the kind of the match is settled first.
DayRule ReadDayRule(const Table& table, Fields& fields) {
  DayRule read;
  read.match = ReadMatch(table, false);
  const bool text =
      read.match.kind == NodeMatch::Kind::Text || read.match.kind == NodeMatch::Kind::ClockText;
  // Both keys decide the one value `next`, so a rule can have only one of them.
  if (table.Has("await") && table.Has("keep")) {
    FailAt(table.source(), "day.rule takes \"await\" or \"keep\", not both");
  }
  if (const toml::node* node = table.Find("await")) {
    read.next = DayRule::Next::Await;
    for (const toml::node& each : table.ArrayOf(*node, "await")) {
      read.await.push_back(fields.Filled(table, each, "await"));
    }
  } else if (table.Bool("keep")) {
    read.next = DayRule::Next::Keep;
  }
  if (const toml::node* node = table.Find("set")) {
    if (text) table.Fail(*node, "set", "is for an element rule; a text has no attributes");
    for (auto&& [field, attribute] : table.TableOf(*node, "set")) {
      if (!attribute.is_string()) {
        FailAt(attribute.source(), "the field " + Quoted(field.str()) +
                                       " in day.rule.set must name an attribute (a string), not " +
                                       TypeName(attribute));
      }
      // The key is the field and the value the attribute it is filled from: set = { link = "href"
      // } is stored as the pair of 2 and "href".
      read.set.emplace_back(
          fields.Filled(std::string(field.str()), field.source(), "a field of \"set\" in day.rule"),
          AsciiLowered(attribute.as_string()->get()));
    }
  }
  if (const toml::node* node = table.Find("put")) {
    if (!text) table.Fail(*node, "put", "is for a text rule; an element has no text");
    read.put = fields.Filled(table, *node, "put");
  }
  read.end = table.Bool("end");
  return read;
}

DayListing ReadDay(const toml::table& day, Fields& fields) {
  const Table table(day, "day", {"address", "block", "rule", "landmarks", "row"});
  DayListing read;
  read.address = AddressTemplate(table);
  read.block = OptionalMatch(table, "block");
  // The tables are kept for the second pass below, which needs each rule's "when" and its place
  // for messages.
  std::vector<Table> rules;
  for (const toml::table* rule : table.Tables("rule")) {
    rules.emplace_back(*rule, "day.rule", kDayRuleKeys);
    read.rules.push_back(ReadDayRule(rules.back(), fields));
  }
  // A rule's "when" may name a field that a later rule fills.
  for (std::size_t i = 0; i < rules.size(); ++i) {
    // All the rules have been read by now, so every field they fill has its number. If the first
    // rule has when = "genre" and the second put = "genre", the name is known here although it was
    // not when the first rule was read. The last argument is false because "page" is filled by no
    // day rule and cannot be a condition.
    if (const toml::node* when = rules[i].Find("when")) {
      read.rules[i].when = fields.Named(rules[i], *when, "when", false);
    }
  }
  read.landmarks = Landmarks(table);
  read.row = OptionalMatch(table, "row");
  // Built from the finished list, after the second pass.
  read.index = IndexOf(read.rules);
  return read;
}

TelecastPage ReadPage(const toml::table& page) {
  const Table table(page, "page",
                    {"links", "block", "start", "texts", "separator", "rule", "landmarks"});
  TelecastPage read;
  read.links = table.Choice("links", {"path", "address"}) == 0 ? TelecastPage::Links::Path
                                                               : TelecastPage::Links::Address;
  read.block = OptionalMatch(table, "block");
  read.start = OptionalMatch(table, "start");
  read.texts = table.Choice("texts", {"all", "first"}) == 0 ? TelecastPage::Texts::All
                                                            : TelecastPage::Texts::First;
  // A missing separator and an empty one are the same from here on. It must be read before the
  // rules, whose "separate" is checked against it.
  read.separator = table.OptionalString("separator").value_or("");
  for (const toml::table* rule : table.Tables("rule")) {
    const Table ruleTable(*rule, "page.rule", MatchKeysAnd({"separate", "end"}));
    // Page rules match elements only, and they name no fields, so unlike the day rules they do not
    // need the Fields object.
    PageRule each{ReadMatch(ruleTable, true), ruleTable.Bool("separate"), ruleTable.Bool("end")};
    if (each.separate && read.separator.empty()) {
      FailAt(ruleTable.source(), "page.rule separates texts, but [page] has no \"separator\"");
    }
    read.rules.push_back(std::move(each));
  }
  read.landmarks = Landmarks(table);
  read.index = IndexOf(read.rules);
  return read;
}

std::vector<SiteChannel> ReadChannels(const Table& root) {
  const toml::node& node = root.Required("channel");
  std::vector<SiteChannel> channels;
  for (const toml::table* each : root.Tables("channel")) {
    const Table table(*each, "channel", {"id", "label", "address", "address_setting"});
    SiteChannel channel;
    const toml::node& id = table.Required("id");
    channel.id = table.StringOf(id, "id");
    if (channel.id.empty() || HasControls(channel.id) ||
        channel.id.find(' ') != std::string::npos) {
      table.Fail(id, "id", "must be the operator's channel id, without blanks");
    }
    // Compares with the channels read so far, so for a repeated id it is the later entry that is
    // reported.
    for (const SiteChannel& other : channels) {
      if (other.id == channel.id)
        table.Fail(id, "id", "names the channel " + channel.id + " again");
    }
    const toml::node& label = table.Required("label");
    channel.label = table.StringOf(label, "label");
    // Unlike the id, the label may contain blanks.
    if (channel.label.empty() || HasControls(channel.label)) {
      table.Fail(label, "label", "must be a word for the progress line");
    }
    const toml::node& address = table.Required("address");
    const auto base = BaseAddress(table.StringOf(address, "address"));
    if (!base) {
      table.Fail(address, "address",
                 "must be \"http://\" or \"https://\" followed by a host and an optional port, "
                 "not " +
                     Quoted(table.StringOf(address, "address")));
    }
    // What BaseAddress returned is stored, not the text of the definition.
    channel.address = *base;
    if (const toml::node* setting = table.Find("address_setting")) {
      channel.addressSetting = table.StringOf(*setting, "address_setting");
      const std::string_view name = channel.addressSetting;
      // The prefix is 8 characters long and at least one more must follow: "TVSCHED_X" passes,
      // "TVSCHED_" alone does not. Only the name is checked and stored here; the variable itself
      // is not read.
      const bool valid = name.size() > 8 && name.substr(0, 8) == "TVSCHED_" &&
                         std::all_of(name.begin(), name.end(), [](char c) {
                           return IsAsciiUpper(c) || IsAsciiDigit(c) || c == '_';
                         });
      if (!valid) {
        table.Fail(*setting, "address_setting",
                   "must be the name of a setting that starts with TVSCHED_ (capitals, digits and "
                   "\"_\"), not " +
                       Quoted(name));
      }
    }
    channels.push_back(std::move(channel));
  }
  if (channels.empty()) root.Fail(node, "channel", "must name at least one channel");
  return channels;
}

// Each entry becomes one note, a list of field numbers, whether it is written as a name or as a
// list of names. With "genre" as 4 and "year" as 5, notes = ["genre", ["title", "year"]] gives {4}
// and {1, 5}. Without the key there are no notes.
std::vector<std::vector<std::size_t>> ReadNotes(const Table& item, const Fields& fields,
                                                bool pages) {
  std::vector<std::vector<std::size_t>> notes;
  const toml::node* node = item.Find("notes");
  if (!node) return notes;
  for (const toml::node& each : item.ArrayOf(*node, "notes")) {
    std::vector<std::size_t>& note = notes.emplace_back();
    if (each.is_array()) {
      for (const toml::node& field : *each.as_array()) {
        note.push_back(fields.Named(item, field, "notes", pages));
      }
      if (note.empty()) item.Fail(each, "notes", "holds an empty list of fields");
    } else {
      note.push_back(fields.Named(item, each, "notes", pages));
    }
  }
  return notes;
}

// Without a [time] table the form and the zone keep the defaults of SiteDefinition.
void ReadTime(const Table& root, SiteDefinition& read) {
  const toml::node* node = root.Find("time");
  if (!node) return;
  const Table table(root.TableOf(*node, "time"), "time", {"form", "zone"});
  read.form = table.Choice("form", {"clock", "clock and title"}) == 0 ? SiteItemForm::TitleAndNotes
                                                                      : SiteItemForm::TimeAndText;
  if (const toml::node* zone = table.Find("zone")) {
    std::string error;
    read.zone = table.StringOf(*zone, "zone");
    // The zone is looked up only to find out whether the system knows it; the definition keeps its
    // name.
    if (!SiteZone::Named(read.zone, error)) {
      table.Fail(*zone, "zone", "names no zone that the system knows: " + Quoted(read.zone));
    }
  }
}

SiteDefinition Read(const toml::table& document, const DefinitionOrigin& origin) {
  const Table root(document, "the definition", {"name", "channel", "day", "page", "item", "time"});
  SiteDefinition read;
  read.key = origin.key;
  read.source = origin.source;
  read.name = root.String("name");
  read.channels = ReadChannels(root);
  // Lives through the whole reading, so the numbers given by the day rules are the ones the notes
  // use.
  Fields fields;
  read.day = ReadDay(root.TableOf(root.Required("day"), "day"), fields);
  if (const toml::node* page = root.Find("page")) read.page = ReadPage(root.TableOf(*page, "page"));
  if (const toml::node* item = root.Find("item")) {
    const Table table(root.TableOf(*item, "item"), "item", {"notes"});
    // The page table has to be read by now: whether there is one decides if a note may name
    // "page".
    read.notes = ReadNotes(table, fields, read.page.has_value());
  }
  ReadTime(root, read);
  read.fields = fields.Take();
  return read;
}

}  // namespace

Result<SiteDefinition> ReadSiteDefinition(std::string_view text, const DefinitionOrigin& origin) {
  const auto where = [&](const toml::source_position& at) {
    return origin.file + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
  };
  // The parser and the checks both report by exceptions. They are turned into a failed Result
  // here, with the file, line and column in front.
  try {
    const toml::table document = toml::parse(text, std::string_view(origin.file));
    SiteDefinition read = Read(document, origin);
    // Taken over the text as it was given, so even a changed comment or blank in the definition
    // changes the digest.
    read.digest = Digest().Add(text).Finish();
    return read;
  } catch (const toml::parse_error& error) {
    // OneLine keeps the promise of a single line, whatever the description or a quoted value
    // contains.
    return Fail(OneLine(where(error.source().begin) + std::string(error.description())));
  } catch (const Fault& fault) {
    return Fail(OneLine(where(fault.at) + fault.what));
  }
}

}  // namespace tvsched
