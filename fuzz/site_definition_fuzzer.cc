// Arbitrary bytes as a channel site definition: it reads, or gives one line that names the file,
// a line and a column. One that reads is used as the run uses it: its day page's address, and the
// day and telecast pages of the samples read by its rules into items.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "html/html_engine.h"
#include "net/site_address.h"
#include "sites/definition_file.h"
#include "sites/site_rules.h"

namespace tvsched {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pages of several markups: a listing with rows, one of texts and links, an article.
const std::vector<DomNode>& Pages() {
  static const std::vector<DomNode> pages = [] {
    std::vector<DomNode> parsed;
    for (const char* name : {"axnscifi/day.html", "hallmark/day.html", "firstch/day.html",
                             "nashekino/day.html", "nashekino/filmy/ekipazh.html"}) {
      parsed.push_back(ParseHtml(ReadFile(std::string(TVSCHED_SAMPLES_DIR) + "/" + name)));
    }
    return parsed;
  }();
  return pages;
}

void Use(const SiteDefinition& site) {
  if (site.fields.size() < kFirstOwnField || site.channels.empty()) std::abort();
  const std::string base = "http://site.test";
  const std::string address = DayPageAddress(site, base, {5, 3, "March", 2010});
  if (address.compare(0, base.size() + 1, base + "/") != 0 &&
      address.compare(0, base.size() + 1, base + "?") != 0) {
    std::abort();  // a day page off the site
  }
  for (const SiteChannel& channel : site.channels) {
    if (BaseAddress(channel.address) != channel.address) std::abort();
  }
  for (const DomNode& root : Pages()) {
    SiteDayPage day;
    SiteDayVisitor dayVisitor(site, day);
    Walk(root, dayVisitor);
    for (SiteTelecast& telecast : day.telecasts) {
      if (telecast.fields.size() != site.fields.size()) std::abort();
      if (site.page) {
        const auto page = TelecastPageAddress(*site.page, base, telecast.fields[kLinkField]);
        if (page && page->compare(0, base.size(), base) != 0) std::abort();
        SiteTelecastPage text;
        SitePageVisitor pageVisitor(*site.page, text);
        Walk(root, pageVisitor);
        telecast.fields[kPageField] = text.text;
      }
      const SiteItem item = ItemOf(site, telecast.fields);
      for (const std::string& note : item.notes) {
        if (note.empty()) std::abort();
      }
    }
  }
}

}  // namespace
}  // namespace tvsched

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tvsched;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Result<SiteDefinition> site = ReadSiteDefinition(text, {"fuzz", "fuzz", "fuzz.toml"});
  if (!site) {
    const std::string& error = site.error();
    if (error.compare(0, 10, "fuzz.toml:") != 0 || error.find('\n') != std::string::npos) {
      std::abort();
    }
    return 0;
  }
  Use(*site);
  return 0;
}
