#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "html/page_visitor.h"
#include "page/page_loader.h"

namespace tvsched {

// Page text (UTF-8) for the terminal, in the character set of the locale: each character
// converted whole ("?" where the terminal lacks it), a control character shown as "\", and after
// 100 characters "... " and the end.
std::string ConsoleText(std::string_view utf8);

// Prints every node, one line each: ". " per depth level, the name, the attributes in "<...>",
// and a text node's text in double quotes.
class TreePrinter final : public PageVisitor {
 public:
  explicit TreePrinter(std::FILE* out) : out_(out) {}
  bool Enter(const DomNode& node, std::int32_t depth) override;

 private:
  std::FILE* out_;
};

// The code page a dump reads its page in: "ansi" and "oem" in any case, UTF-8 otherwise.
CodePage DumpCodePage(const char* word);

// Loads the page and prints its tree to `out`; prints nothing when the page did not come. A page
// is read in the code page that "ansi" or "oem" names, else in the one it declares, else as
// UTF-8. Gives what became of the load.
LoadResult PageDump(PageLoader& loader, const std::string& url, const char* word, std::FILE* out);

}  // namespace tvsched
