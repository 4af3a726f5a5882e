#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "html/parse_limits.h"

namespace tvsched::prepass {

// What the pre-pass made of a page.
struct PageScan {
  // The byte ranges to cut, in order.
  std::vector<std::pair<std::size_t, std::size_t>> cuts;
  // The tree the parser builds from the page as cut, as far as the scan went: its nodes
  // (elements, texts, comments and attributes; of the elements it adds on its own, only the
  // formatting elements it opens again) and the most elements open at once below html, head
  // and body.
  std::size_t nodes = 0;
  std::size_t depth = 0;
};

// Reads the page's tags, attributes, comments and raw text the way the parser's tokenizer does,
// closely enough for counting, and follows the elements they open. The scan stops where the
// node limit is passed.
PageScan ScanPage(std::string_view html, const ParserLimits& limits);

}  // namespace tvsched::prepass
