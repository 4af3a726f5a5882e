// Arbitrary bytes as a downloaded page: each code page's conversion, the parser's pre-pass, the
// parse, every node operation, the page dump, every page reader's visitor on its own, and the
// readers with what schedule.new would show of them (written to an unlinked file), their links
// followed into the same bytes.

#include <gumbo.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/channel_config.h"
#include "guide/guide.h"
#include "guide/html_writer.h"
#include "guide/xmltv_writer.h"
#include "html/dom_node.h"
#include "html/page_visitor.h"
#include "html/parse_limits.h"
#include "net/site_address.h"
#include "operator/announce_reader.h"
#include "operator/channel_list_reader.h"
#include "operator/day_schedule_reader.h"
#include "page/page_dump.h"
#include "page/page_loader.h"
#include "records/day_date.h"
#include "schedule/schedule_file.h"
#include "schedule/settle.h"
#include "schedule/text_writer.h"
#include "schedule/writer_list.h"
#include "sites/site_catalog.h"
#include "sites/site_day.h"
#include "sites/site_rules.h"
#include "text/code_page.h"
#include "text/narrow_text.h"
#include "text/utf8.h"
#include "util/url.h"

namespace tvsched {
namespace {

constexpr const char* kBase = "http://site.test";

// Every address gives the fuzzer's bytes, for as many downloads as it is allowed; after that
// nothing comes, as from a site that has gone away.
class BytesClient : public HttpClient {
 public:
  HttpResult Fetch(const HttpRequest&, std::string& body) override {
    body.clear();
    HttpResult result;
    if (pagesLeft > 0) {
      --pagesLeft;
      body.assign(page);
    }
    if (body.empty()) result.error = FetchError::EmptyAnswer;
    return result;
  }

  std::string_view page;
  int pagesLeft = 0;
};

// Calls every node operation on every node, and checks what the tree promises.
class NodeOperations final : public PageVisitor {
 public:
  bool Enter(const DomNode& node, std::int32_t depth) override {
    if (node.empty() || depth < 0) std::abort();
    // The pre-pass keeps the tree shallow and in proportion to the page; a deeper or larger
    // tree means a way around it, and pages that make the parser slow.
    if (depth > 2 * ParserLimits{}.maxDepth) std::abort();
    if (++nodes > 16 * pageSize + 1000) std::abort();
    const std::string name = NodeName(node);
    if (name.empty()) std::abort();
    const std::string value = NodeValue(node);
    const std::string text = NodeText(node);
    if (name != "#text" && (!value.empty() || !text.empty())) std::abort();
    for (const char* attribute : {"class", "href", "id", "name", "value", "HREF", ""}) {
      AttributeText(node, attribute);
    }
    const AttributeCollection attributes = NodeAttributes(node);
    if (attributes.empty() != (name == "#text")) std::abort();
    if (!attributes.empty()) {
      const int count = AttributeCount(attributes);
      for (int i = -1; i <= count; ++i) {
        std::string attributeName, attributeValue;
        const bool shown = AttributeAt(attributes, i, attributeName, attributeValue);
        if (shown && (i < 0 || i >= count)) std::abort();
      }
    }
    DomNode child = node.FirstChild();
    DomNode sibling = node.NextSibling();
    if (!child.empty() && child.Parent().raw() != node.raw()) std::abort();
    (void)sibling;
    ++open;
    return true;
  }

  // Every node entered is left, the last one entered first.
  bool Leave(const DomNode& node, std::int32_t) override {
    if (node.empty() || open == 0) std::abort();
    --open;
    return true;
  }

  std::size_t open = 0;

  std::size_t pageSize = 0;
  std::size_t nodes = 0;
};

// The tree as text: names, values and attributes of every node, in walk order.
class Outline final : public PageVisitor {
 public:
  bool Enter(const DomNode& node, std::int32_t depth) override {
    text += std::to_string(depth) + NodeName(node) + NodeValue(node) + AttributeText(node, "id");
    return true;
  }
  std::string text;
};

std::string OutlineOf(const DomNode& root) {
  Outline outline;
  Walk(root, outline);
  return outline.text;
}

std::FILE* DevNull() {
  static std::FILE* file = std::fopen("/dev/null", "w");
  return file;
}

// The built-in channel site definitions.
const SiteDefinitions& BuiltInSites() {
  static const SiteDefinitions sites = [] {
    Result<SiteDefinitions> read = SitesInUse({});
    if (!read) std::abort();
    return std::move(*read);
  }();
  return sites;
}

// A channel site definition's two readers over the same tree: the day listing's and the
// telecast page's.
void WalkSite(const SiteDefinition& site, const DomNode& root) {
  SiteDayPage day;
  SiteDayVisitor dayVisitor(site, day);
  Walk(root, dayVisitor);
  for (const SiteTelecast& telecast : day.telecasts) {
    if (telecast.fields.size() != site.fields.size()) std::abort();
  }
  if (!site.page) return;
  SiteTelecastPage page;
  SitePageVisitor pageVisitor(*site.page, page);
  Walk(root, pageVisitor);
}

// Each visitor walked over the tree alone, with the data its driver would own.
void WalkEveryVisitor(const DomNode& root) {
  TreePrinter printer(DevNull());
  Walk(root, printer);

  std::vector<ChannelListing> channels;
  ChannelListVisitor selector(channels);
  Walk(root, selector);

  DayScheduleVisitor programmes;
  Walk(root, programmes);

  Announce announce;
  AnnounceVisitor announceVisitor(announce);
  Walk(root, announceVisitor);

  for (const auto& site : BuiltInSites()) WalkSite(*site, root);
}

// The readers, as the run calls them, each given the bytes for its first few pages, and what
// they give written as schedule.new.
void RunReaders(BytesClient& client, PageLoader& loader, ScheduleWriter& writer) {
  constexpr int kPagesPerReader = 2;
  ChannelTable table;
  client.pagesLeft = 1;
  MarkOfferedChannels(ReadChannelList(loader, kBase).channels, table);

  const DayDate date{21, 5, "May", 2010};
  client.pagesLeft = 1;
  ChannelDay day{"1", ReadDaySchedule(loader, kBase).records, {}};
  ChannelEntry entry;
  SettleProgrammes(day.schedule, entry);
  client.pagesLeft = kPagesPerReader;
  for (std::size_t i = 0; i < day.schedule.programmes.size(); ++i) {
    const std::string& link = day.schedule.programmes[i].link;
    if (link.empty()) continue;
    const auto address = SiteAddress(kBase, ToNarrow(link));
    if (!address) continue;
    if (address->compare(0, std::string_view(kBase).size(), kBase) != 0) std::abort();
    day.announces.push_back(
        {i, ReadAnnounce(loader, {*address, CodePage::Utf8, true, link}).records, *address});
  }
  SettleAnnounces(day);
  writer.Write(date, entry, day);

  static CancelSignal cancel;
  SiteReading reading{loader, cancel, [](const PageRead&) {}};
  ChannelEntry site{"Channel", OnSite};
  const auto readSite = [&](SiteDay siteDay) {
    SettleSiteDay(siteDay, site);
    writer.Write(date, site, siteDay);
  };
  for (const auto& each : BuiltInSites()) {
    client.pagesLeft = kPagesPerReader;
    readSite(ReadSiteDay(*each, reading, kBase, date));
  }
}

void CheckTexts(std::string_view bytes) {
  std::string narrow = ToNarrow(bytes);
  if (narrow.find('\0') != std::string::npos) std::abort();
  ConsoleText(bytes);
  std::string repaired;
  AppendRepairedUtf8(bytes, repaired);
  if (ValidUtf8Prefix(repaired) != repaired.size()) std::abort();
  for (CodePage codePage : {CodePage::Ansi, CodePage::Oem, CodePage::Utf8}) {
    std::string utf8;
    DecodePage(bytes, CharsetName(codePage), utf8);
    if (ValidUtf8Prefix(utf8) != utf8.size()) std::abort();
    if (DecodesUnchanged(bytes, CharsetName(codePage)) && utf8 != bytes) std::abort();
  }
  DeclaredCharset(bytes, bytes);
  EncodeUrl(std::string(bytes));
  if (const auto address = SiteAddress(kBase, bytes)) {
    if (address->compare(0, std::string_view(kBase).size(), kBase) != 0) std::abort();
    const char after = address->size() > std::string_view(kBase).size()
                           ? (*address)[std::string_view(kBase).size()]
                           : '/';
    if (after != '/' && after != '?') std::abort();
  }
}

// The parser once more, as the pre-pass leaves the page, but with an allocation of its own for
// every node, so that the sanitizer sees the bounds of each.
void ParseWithOwnAllocations(std::string_view bytes) {
  std::string text, trimmed;
  AppendRepairedUtf8(bytes, text);
  std::string_view page = text;
  if (TrimToParserLimits(page, trimmed)) page = trimmed;
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, page.data(), page.size());
  gumbo_destroy_output(&options, output);
}

void CheckPrePass(std::string_view bytes) {
  for (const ParserLimits limits : {ParserLimits{3, 2}, ParserLimits{}}) {
    std::string trimmed;
    if (TrimToParserLimits(bytes, trimmed, limits)) {
      if (trimmed.size() >= bytes.size()) std::abort();
      std::string again;
      TrimToParserLimits(trimmed, again, limits);
    }
  }
}

}  // namespace
}  // namespace tvsched

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tvsched;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckTexts(bytes);
  CheckPrePass(bytes);
  ParseWithOwnAllocations(bytes);

  BytesClient client;
  client.page = bytes;
  static CancelSignal cancel;
  HostPoliteness hosts;
  PageLoader loader(client, cancel, hosts, RetryPolicy{1, {}, std::chrono::seconds(300)});
  for (CodePage codePage : {CodePage::Ansi, CodePage::Oem, CodePage::Utf8}) {
    client.pagesLeft = 1;
    const DomNode root = loader.LoadPage("http://site.test/", codePage);
    if (root.empty()) continue;
    const std::string rootName = NodeName(root);
    if (rootName != "BODY" && rootName != "FRAMESET") std::abort();
    NodeOperations operations;
    operations.pageSize = size;
    Walk(root, operations);
    if (operations.open != 0) std::abort();
    if (codePage == CodePage::Utf8) {
      WalkEveryVisitor(root);
    } else {
      TreePrinter printer(DevNull());
      Walk(root, printer);
    }
  }
  // A page held while the next ones are loaded keeps its own tree.
  client.pagesLeft = 1;
  const DomNode held = loader.LoadPage("http://site.test/", CodePage::Utf8);
  const std::string before = OutlineOf(held);
  for (CodePage codePage : {CodePage::Ansi, CodePage::Utf8}) {
    client.pagesLeft = 1;
    OutlineOf(loader.LoadPage("http://site.test/", codePage));
  }
  if (OutlineOf(held) != before) std::abort();

  static const std::string path = "/tmp/tvsched-fuzz-" + std::to_string(getpid()) + ".new";
  static auto created = ScheduleFile::Create(path);
  unlink(path.c_str());
  if (!created) std::abort();
  static TextWriter text(**created);
  // The same records as a guide, whose XMLTV document must be well-formed XML.
  static const SiteZone zone = [] {
    std::string unknown;
    return *SiteZone::Named("Europe/Moscow", unknown);
  }();
  std::string name;  // a channel name is page text: UTF-8
  AppendRepairedUtf8(bytes.substr(0, 64), name);
  GuideCollector guide(zone, {{"1", name}}, [](const std::string&) {});
  WriterList writers;
  writers.Add(text);
  writers.Add(guide);
  RunReaders(client, loader, writers);
  const Guide built = guide.Build();
  const std::string document = XmltvDocument(built, {"tvsched", "NTV+", kBase});
  const std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> parsed(
      xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  if (!parsed) std::abort();
  HtmlGuide(built, zone, std::chrono::sys_seconds{});
  return 0;
}
