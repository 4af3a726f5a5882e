/*
 * Builds the shortened page by copying the stretches between the scan's cuts.
 */
#include "html/parse_limits.h"

#include "html/parse_limits_scanner.h"

namespace tvsched {

bool TrimToParserLimits(std::string_view html, std::string& trimmed, const ParserLimits& limits) {
  const prepass::PageScan scan = prepass::ScanPage(html, limits);
  if (scan.cuts.empty()) return false;
  trimmed.clear();
  trimmed.reserve(html.size());
  std::size_t pos = 0;
  for (auto [from, to] : scan.cuts) {
    // Cuts must ascend without overlap, or `from - pos` wraps around. Cutting {2, 5} from
    // "abcdefgh" appends "ab" here and "fgh" after the loop.
    trimmed.append(html.substr(pos, from - pos));
    pos = to;
  }
  trimmed.append(html.substr(pos));
  return true;
}

}  // namespace tvsched
