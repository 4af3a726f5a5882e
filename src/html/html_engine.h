#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "html/dom_node.h"
#include "html/parse_limits.h"
#include "text/code_page.h"
#include "util/page_budget.h"

namespace tvsched {

struct PageMemory;

// Parses pages into trees of elements and text nodes (see dom_node.h), one page at a time. The
// memory of a page (its bytes, its text and its tree) is reused for the next page once the last
// handle to the previous one is gone; a page still held when the next one comes keeps its own.
class HtmlEngine {
 public:
  explicit HtmlEngine(ParserLimits limits = {});
  ~HtmlEngine();
  HtmlEngine(const HtmlEngine&) = delete;
  HtmlEngine& operator=(const HtmlEngine&) = delete;

  // The buffer that the next download goes into, and the claim its growth is added to.
  std::string& DownloadBuffer();
  const std::string& Download() const;  // what is in it now
  PageBudget::Claim& DownloadClaim();

  // Pages from now on count against `budget` (none: nothing is counted).
  void SetBudget(PageBudget* budget);
  // Gives back the memory of a download that was not parsed into a page.
  void ReleaseDownload();

  // Parses the download buffer, read in `charset` (an iconv name); gives the body element, or an
  // empty node (also when the character set is unknown).
  DomNode ParseDownload(const std::string& charset);

 private:
  std::shared_ptr<PageMemory> memory_;
  ParserLimits limits_;
  PageBudget* budget_ = nullptr;
};

// Parses one page held in memory, for callers that have no engine of their own.
DomNode ParseHtml(std::string_view html, CodePage codePage = CodePage::Utf8);

}  // namespace tvsched
