/*
 * Reads typed values out of a parsed TOML table and turns each fault into a thrown Fault with its
 * position. Opening a Table checks its keys; after that the readers look a key up, check the type
 * of its node and hand out the value. The Fail methods add the key and the context to the message
 * and end in FailAt, which throws. A Table holds a reference to the parsed table, so the parsed
 * document must outlive it and the references and pointers it hands out.
 */
#include "sites/toml_table.h"

#include <algorithm>

#include "util/ascii.h"

namespace tvsched {

[[noreturn]] void FailAt(const toml::source_region& at, std::string what) {
  throw Fault{at.begin, std::move(what)};
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a float";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::table:
      return "a table";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\t') {
      line += "\\t";
    } else if (IsAsciiControl(c)) {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      // The two halves of the byte each pick a digit: 0x1B gives 1 and 11, so "\x1B".
      line += std::string("\\x") + kDigits[(c >> 4) & 0xF] + kDigits[c & 0xF];
    } else {
      line += c;
    }
  }
  return line;
}

Table::Table(const toml::table& table, std::string context, const std::vector<const char*>& keys)
    : table_(table), context_(std::move(context)) {
  // The first unknown key met throws from the constructor, so a Table that exists has only keys
  // from the list.
  for (const auto& entry : table) {
    const toml::key& key = entry.first;
    if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key.str() == k; })) {
      std::string list;
      for (const char* each : keys) list += std::string(list.empty() ? "" : ", ") + each;
      FailAt(key.source(),
             "unknown key " + Quoted(key.str()) + " in " + context_ + " (it takes " + list + ")");
    }
  }
}

const toml::node& Table::Required(const char* key) const {
  const toml::node* node = Find(key);
  // A missing key has no place of its own, so the fault is put where the table is.
  if (!node) FailAt(source(), "missing key " + Quoted(key) + " in " + context_);
  return *node;
}

void Table::Fail(const toml::node& value, const char* key, const std::string& what) const {
  FailAt(value.source(), Quoted(key) + " in " + context_ + " " + what);
}

void Table::WrongType(const toml::node& value, const char* key, const char* wanted) const {
  Fail(value, key, std::string("must be ") + wanted + ", not " + TypeName(value));
}

// Only a missing key gives nullopt; a key with a value of another type is still a fault.
std::optional<std::string> Table::OptionalString(const char* key) const {
  const toml::node* node = Find(key);
  return node ? std::optional(StringOf(*node, key)) : std::nullopt;
}

std::string Table::StringOf(const toml::node& node, const char* key) const {
  if (!node.is_string()) WrongType(node, key, "a string");
  return node.as_string()->get();
}

bool Table::Bool(const char* key) const {
  const toml::node* node = Find(key);
  if (!node) return false;
  if (!node->is_boolean()) WrongType(*node, key, "true or false");
  return node->as_boolean()->get();
}

std::size_t Table::Choice(const char* key, std::initializer_list<const char*> words) const {
  const toml::node* node = Find(key);
  // A missing key and the first word give the same index, so the order of the words matters: the
  // default must stand first.
  if (!node) return 0;
  const std::string value = StringOf(*node, key);
  std::size_t index = 0;
  std::string list;
  for (const char* word : words) {
    if (value == word) return index;
    // The list is built while the words are compared. With a, b and c, index 1 adds a comma and
    // index 2, the last, adds " or ", which gives "a", "b" or "c", each word in quotes.
    list += std::string(index == 0 ? "" : index + 1 == words.size() ? " or " : ", ") + Quoted(word);
    ++index;
  }
  Fail(*node, key, "must be " + list + ", not " + Quoted(value));
}

const toml::table& Table::TableOf(const toml::node& node, const char* key) const {
  if (!node.is_table()) WrongType(node, key, "a table");
  return *node.as_table();
}

const toml::array& Table::ArrayOf(const toml::node& node, const char* key) const {
  if (!node.is_array()) WrongType(node, key, "an array");
  return *node.as_array();
}

// A missing key and an empty array both give an empty vector. The pointers keep the order of the
// file and point into the parsed document.
std::vector<const toml::table*> Table::Tables(const char* key) const {
  std::vector<const toml::table*> tables;
  const toml::node* node = Find(key);
  if (!node) return tables;
  for (const toml::node& each : ArrayOf(*node, key)) {
    // An array in TOML may mix types, so each element is checked, and the fault is put at the
    // element, not at the array.
    if (!each.is_table()) Fail(each, key, "must hold tables, not " + TypeName(each));
    tables.push_back(each.as_table());
  }
  return tables;
}

}  // namespace tvsched
