#pragma once

#include <cstdint>
#include <string>

#include "html/page_visitor.h"
#include "page/page_source.h"
#include "records/kept_records.h"
#include "records/records.h"

namespace tvsched {

// Reads an announce page from its UL of class "enum" on: the texts up to the DIV of class
// "brief" go to the list text, the texts from it on to the brief, up to the first HR or the end
// of the element that holds the list (the siblings after the list are read too). The text that
// the rating DIV and a SPAN of class "votes" swallow, and the brief's first image, are kept
// beside the two texts. The page is understood when the walk reached the brief block.
class AnnounceVisitor final : public PageVisitor {
 public:
  explicit AnnounceVisitor(Announce& announce) : announce_(announce) {}
  bool Enter(const DomNode& node, std::int32_t depth) override;
  bool Leave(const DomNode& node, std::int32_t depth) override;

 private:
  enum class Join { Directly, AfterLineBreak, Dropped };  // how the next text joins

  Announce& announce_;
  bool found_ = false;
  InsideElement holder_;
  Join join_ = Join::Directly;
  std::string* swallowed_ = nullptr;  // where a swallowed next text is kept, if anywhere
  bool inBrief_ = false;
};

// The request names what links to the page (its context).
KeptRead<Announce> ReadAnnounce(PageSource& pages, const PageRequest& request);

}  // namespace tvsched
