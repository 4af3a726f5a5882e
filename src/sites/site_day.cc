#include "sites/site_day.h"

namespace tvsched {

std::optional<std::string> LinksOnTheSite::PageAddress(const std::string& base,
                                                       const std::string& link) {
  return SiteAddress(base, link);
}

bool HoldsEmptyListing(const DomNode& root, const Landmark& listing, std::string_view row) {
  const DomNode block = FindLandmark(root, listing);
  return !block.empty() && !HoldsElement(block, row);
}

std::vector<std::string> Notes(std::initializer_list<const std::string*> texts) {
  std::vector<std::string> notes;
  for (const std::string* text : texts) {
    if (!text->empty()) notes.push_back(*text);
  }
  return notes;
}

}  // namespace tvsched
