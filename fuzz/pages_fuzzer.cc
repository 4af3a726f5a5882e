// Arbitrary bytes as a downloaded page: each code page's conversion, the parser's pre-pass, the
// parse, every node operation, the page dump, every page reader's visitor on its own, and the
// readers' drivers with what they write (to /dev/null), their links followed into the same bytes.

#include <gumbo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.h"
#include "app/day_date.h"
#include "app/run_context.h"
#include "app/schedule_file.h"
#include "app/schedule_writer.h"
#include "config/channel_config.h"
#include "operator/announce_reader.h"
#include "operator/channel_list_reader.h"
#include "operator/day_schedule_reader.h"
#include "page/code_page.h"
#include "page/curl_http_client.h"
#include "page/dom_node.h"
#include "page/engine_error.h"
#include "page/narrow_text.h"
#include "page/node_recursion.h"
#include "page/page_dump.h"
#include "page/page_loader.h"
#include "page/parse_limits.h"
#include "page/site_address.h"
#include "page/utf8.h"
#include "sites/firstch_reader.h"
#include "sites/hallmark_reader.h"
#include "sites/spti_reader.h"
#include "sites/universal_reader.h"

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
class NodeOperations : public BaseNodeRecurser {
 public:
  bool Visit(const DomNode& node, std::int32_t depth) override {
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
    (void)child;
    (void)sibling;
    return true;
  }

  std::size_t pageSize = 0;
  std::size_t nodes = 0;
};

// The tree as text: names, values and attributes of every node, in walk order.
class Outline : public BaseNodeRecurser {
 public:
  bool Visit(const DomNode& node, std::int32_t depth) override {
    text += std::to_string(depth) + NodeName(node) + NodeValue(node) + AttributeText(node, "id");
    return true;
  }
  std::string text;
};

std::string OutlineOf(const DomNode& root) {
  Outline outline;
  outline.Walk(root, 0);
  return outline.text;
}

std::FILE* DevNull() {
  static std::FILE* file = std::fopen("/dev/null", "w");
  return file;
}

// A channel site family's two visitors over the same tree: the day listing's and the telecast
// page's.
template <typename Telecast, typename DayRecurser, typename TelecastRecurser>
void WalkSiteFamily(const DomNode& root) {
  std::vector<Telecast> telecasts;
  DayRecurser day(telecasts);
  day.Walk(root, 0);
  std::string pageText;
  TelecastRecurser telecast(pageText);
  telecast.Walk(root, 0);
}

// Each visitor walked over the tree alone, with the data its driver would own.
void WalkEveryVisitor(const DomNode& root) {
  PrintNodeRecurser printer(DevNull());
  printer.Walk(root, 0);

  ChannelTable table;
  SelectorNodeRecurser selector(table);
  selector.Walk(root, 0);

  std::string pageTitle;
  ProgramLists lists;
  ProgramNodeRecurser programmes(pageTitle, lists);
  programmes.Walk(root, 0);

  std::string brief, list;
  AnnounceNodeRecurser announce(brief, list);
  announce.Walk(root, 0);

  WalkSiteFamily<SptiTelecast, SptiDayRecurser, SptiTelecastRecurser>(root);
  WalkSiteFamily<UniversalTelecast, UniversalDayRecurser, UniversalTelecastRecurser>(root);
  WalkSiteFamily<HallmarkTelecast, HallmarkDayRecurser, HallmarkTelecastRecurser>(root);
  WalkSiteFamily<FirstChTelecast, FirstChDayRecurser, FirstChTelecastRecurser>(root);
}

// The readers' drivers, as the run calls them, each given the bytes for its first few pages.
void RunDrivers(BytesClient& client, PageLoader& loader, ScheduleFile& out) {
  constexpr int kPagesPerReader = 2;
  ChannelTable table;
  client.pagesLeft = 1;
  ReadChannelList(loader, kBase, table);

  ProgramLists lists;
  std::string pageTitle;
  client.pagesLeft = 1;
  ReadDaySchedule(loader, kBase, lists, pageTitle);
  ChannelEntry entry;
  WriteProgrammeBlock(out, lists, pageTitle, "21 May 2010", entry);
  client.pagesLeft = kPagesPerReader;
  for (const ProgramList& programmes : lists) {
    for (const ProgramEntry& programme : programmes) {
      if (programme.time.empty() || programme.link.empty()) continue;
      const auto address = SiteAddress(kBase, programme.link);
      if (!address) continue;
      if (address->compare(0, std::string_view(kBase).size(), kBase) != 0) std::abort();
      std::string brief, list;
      ReadAnnounce(loader, *address, brief, list);
      if (!brief.empty()) WriteOperatorAnnounce(out, programme.time, brief, list);
    }
  }

  const DayDate date = MakeDayDate(BaseTime(1274420000), 0);
  const std::string heading = DayHeading(date);
  const std::int32_t done = 0, total = 1;
  std::int32_t pages = 0;
  static Console console(DevNull());
  static CancelSignal cancel;
  RunContext context{out, &date, &heading, "NTV+", &done, &total, &pages, loader, console, cancel};
  ChannelEntry site;
  site.flags = OnSite;
  site.name = "Channel";
  client.pagesLeft = kPagesPerReader;
  ReadSptiDay(kBase, context, site, "SPTI");
  client.pagesLeft = kPagesPerReader;
  ReadUniversalDay(kBase, context, site, "Universal");
  client.pagesLeft = kPagesPerReader;
  ReadHallmarkDay(kBase, context, site);
  client.pagesLeft = kPagesPerReader;
  ReadFirstChDay(kBase, context, site);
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
    operations.Walk(root, 0);
    if (codePage == CodePage::Utf8) {
      WalkEveryVisitor(root);
    } else {
      PrintNodeRecurser printer(DevNull());
      printer.Walk(root, 0);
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

  try {
    NodeValue(DomNode());
    std::abort();
  } catch (const EngineError& error) {
    if (error.code() != kErrorPointer) std::abort();
  }

  std::string error;
  static const std::string path = "/tmp/tvsched-fuzz-" + std::to_string(getpid()) + ".new";
  static auto out = ScheduleFile::Create(path, error);
  unlink(path.c_str());
  if (!out) std::abort();
  RunDrivers(client, loader, *out);
  return 0;
}
