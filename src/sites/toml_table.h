#pragma once

#include <toml++/toml.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvsched {

// The tables of a TOML file read with their faults where they are: the first fault met ends the
// reading, as a Fault that a reader of the file catches and tells with its line and column.

// A fault of the file: where it is and what it is.
struct Fault {
  toml::source_position at;
  std::string what;
};

[[noreturn]] void FailAt(const toml::source_region& at, std::string what);

// "text" in double quotes.
std::string Quoted(std::string_view text);

// "a string", "an array": the type of a value, as a message names it.
std::string TypeName(const toml::node& node);

// A message on one line: a control character of the file shows as "\n", "\t" or "\x1B".
std::string OneLine(std::string_view text);

// One table of a file, named `context` in the messages ("day", "page.rule"): its keys are
// checked against the ones it takes as it is opened. A value of the wrong type, or a missing key
// that is required, is a fault.
class Table {
 public:
  Table(const toml::table& table, std::string context, const std::vector<const char*>& keys);

  const std::string& context() const { return context_; }
  const toml::source_region& source() const { return table_.source(); }
  bool Has(const char* key) const { return table_.contains(key); }
  const toml::node* Find(const char* key) const { return table_.get(key); }
  const toml::node& Required(const char* key) const;

  // A fault of the value of `key`: "\"KEY\" in CONTEXT WHAT".
  [[noreturn]] void Fail(const toml::node& value, const char* key, const std::string& what) const;
  [[noreturn]] void WrongType(const toml::node& value, const char* key, const char* wanted) const;

  std::string String(const char* key) const { return StringOf(Required(key), key); }
  std::optional<std::string> OptionalString(const char* key) const;
  std::string StringOf(const toml::node& node, const char* key) const;
  bool Bool(const char* key) const;  // false when missing
  // One of `words`, or the first of them when the key is missing.
  std::size_t Choice(const char* key, std::initializer_list<const char*> words) const;
  const toml::table& TableOf(const toml::node& node, const char* key) const;
  const toml::array& ArrayOf(const toml::node& node, const char* key) const;
  // The tables of an array of tables ([[day.rule]], or an array of inline tables).
  std::vector<const toml::table*> Tables(const char* key) const;

 private:
  const toml::table& table_;
  std::string context_;
};

}  // namespace tvsched
