#pragma once

#include <string>
#include <string_view>

namespace tvsched {

// How much of a page the parser is allowed to see. Browsers cap the element depth at 512 for the
// same reasons: deep trees make the parser's scope checks quadratic, and a hostile page must
// neither hang nor crash the program. The attribute cap keeps the parser's duplicate check cheap.
// The cap on formatting elements left open keeps the tree linear in the page: the parser opens
// each of them again in every paragraph that follows. The cap on nodes (elements, texts,
// comments and attributes) bounds the tree's memory, about 200 bytes a node.
struct ParserLimits {
  int maxDepth = 400;
  int maxAttributes = 256;
  int maxFormatting = 8;
  std::size_t maxNodes = 1000000;
};

// A cheap pre-pass over UTF-8 HTML that tracks the open elements the way a tree builder would,
// closely enough for counting. Start tags that would open an element deeper than the limit, or a
// formatting element beyond the limit (and their end tags), and attributes beyond the limit, are
// cut out; their text content stays. Beyond the node limit the rest of the page is cut. When
// something was cut, `trimmed` gets the shortened page and the result is true; otherwise the page
// is within the limits, `trimmed` is untouched and the result is false.
bool TrimToParserLimits(std::string_view html, std::string& trimmed,
                        const ParserLimits& limits = {});

}  // namespace tvsched
