/*
 * Prints a page's tree as text for a terminal. PageDump has the loader fetch and parse the page,
 * then walks the tree with a TreePrinter, which builds one line for each node it enters and writes
 * it out. Names and values pass through a converter kept per thread, which turns UTF-8 into the
 * locale's character set.
 */
#include "page/page_dump.h"

#include <langinfo.h>

#include "text/code_page.h"
#include "text/iconv_handle.h"
#include "text/utf8.h"
#include "util/ascii.h"

namespace tvsched {

namespace {

// Converts text to the terminal's character set, one character at a time.
class ConsoleConverter {
 public:
  // nl_langinfo reads the locale in force at this moment, so setlocale has to come before a
  // thread's first use of the converter. codeset_ must stay the first member, as the other two are
  // initialised from it.
  ConsoleConverter()
      : codeset_(nl_langinfo(CODESET)),
        utf8_(codeset_ == "UTF-8" || codeset_ == "utf8"),
        converter_(codeset_.c_str(), "UTF-8") {}

  void AppendCharacter(std::string_view character, std::string& out) {
    if (utf8_) {
      out.append(character);
    } else if (converter_.ConvertAppend(character, out) < character.size()) {
      out += '?';
    }
  }

 private:
  std::string codeset_;
  bool utf8_;
  IconvHandle converter_;
};

ConsoleConverter& Console() {
  thread_local ConsoleConverter converter;
  return converter;
}

// Text shown whole: converted to the terminal, neither escaped nor cut.
std::string ConsoleWhole(std::string_view utf8) {
  std::string out;
  ForEachCharacter(
      utf8, [&](char32_t, std::string_view bytes) { Console().AppendCharacter(bytes, out); });
  return out;
}

}  // namespace

std::string ConsoleText(std::string_view utf8) {
  constexpr int kShown = 100;
  std::string out;
  std::size_t pos = 0;
  int count = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t cp = NextCodePoint(utf8, pos);
    if (cp == 0) break;
    // A line break inside a value becomes a backslash as well, which keeps each node on one line.
    if (cp < 32) {
      out += '\\';
    } else {
      Console().AppendCharacter(utf8.substr(start, pos - start), out);
    }
    // Counted after the character is added, so the hundredth is still shown; control characters
    // count too.
    if (++count == kShown) {
      out += "... ";
      break;
    }
  }
  return out;
}

bool TreePrinter::Enter(const DomNode& node, std::int32_t depth) {
  std::string line;
  for (std::int32_t i = 0; i < depth; ++i) line += ". ";
  std::string name;
  DecodePage(NodeName(node), CharsetName(CodePage::Ansi), name);
  line += ConsoleWhole(name);
  const AttributeCollection attributes = NodeAttributes(node);
  const int count = attributes.empty() ? 0 : AttributeCount(attributes);
  if (count != 0) {
    line += " <";
    // Stays empty until an attribute has been printed, so one that is skipped leaves no stray
    // space.
    const char* separator = "";
    for (int i = 0; i < count; ++i) {
      std::string attributeName, value;
      if (!AttributeAt(attributes, i, attributeName, value)) continue;
      line += separator;
      line += ConsoleWhole(attributeName);
      line += "=\"";
      line += ConsoleText(value);
      line += '"';
      separator = " ";
    }
    line += '>';
  }
  const std::string value = NodeValue(node);
  if (!value.empty()) {
    line += " \"";
    line += ConsoleText(value);
    line += '"';
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out_);
  return true;
}

CodePage DumpCodePage(const char* word) {
  // A null word falls through to UTF-8.
  if (word && EqualsIgnoringAsciiCase(word, "ansi")) return CodePage::Ansi;
  if (word && EqualsIgnoringAsciiCase(word, "oem")) return CodePage::Oem;
  return CodePage::Utf8;
}

LoadResult PageDump(PageLoader& loader, const std::string& url, const char* word, std::FILE* out) {
  const CodePage codePage = DumpCodePage(word);
  LoadResult page = loader.Load(url, codePage, codePage == CodePage::Utf8);
  if (page.root.empty()) return page;
  TreePrinter printer(out);
  Walk(page.root, printer);
  return page;
}

}  // namespace tvsched
