#include "sites/site_day.h"

namespace tvsched {

void ReadSitePage(SiteReading& reading, const std::string& address, PageVisitor& visitor,
                  const std::string* context) {
  Walk(context ? reading.loader.LoadReusablePage(address, *context)
               : reading.loader.LoadPage(address, CodePage::Utf8),
       visitor);
  reading.pageRead();
}

std::optional<std::string> LinksOnTheSite::PageAddress(const std::string& base,
                                                       const std::string& link) {
  return SiteAddress(base, link);
}

std::vector<std::string> Notes(std::initializer_list<const std::string*> texts) {
  std::vector<std::string> notes;
  for (const std::string* text : texts) {
    if (!text->empty()) notes.push_back(*text);
  }
  return notes;
}

}  // namespace tvsched
