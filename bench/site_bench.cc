// The channel sites' day pages read by their definitions' rules against the hand-written
// visitors that read them before the sites became data (kept here, as they were, as the
// yardstick). The pages are the sample sites' day pages with their rows repeated to about 1 MB,
// parsed once; each iteration is one walk that reads the page's telecasts.
//
//   rules/spti, rules/hallmark   SiteDayVisitor with the built-in definition
//   cpp/spti, cpp/hallmark       the former C++ visitor of the family

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "html/html_engine.h"
#include "html/markup_match.h"
#include "html/page_visitor.h"
#include "sample_file.h"
#include "sites/site_catalog.h"
#include "sites/site_rules.h"

namespace tvsched::bench {
namespace {

// The sample day page with the rows of its table repeated until the page has `size` bytes.
std::string BigDayPage(const std::string& sample, std::size_t size) {
  std::string page = ReadSample(sample);
  const std::size_t table = page.find("<table");
  const std::size_t first = page.find("<tr>", table);
  const std::size_t end = page.find("</table>", first);
  const std::string rows = page.substr(first, end - first);
  std::string body = page.substr(0, end);
  while (body.size() + page.size() - end < size) body += rows;
  return body + page.substr(end);
}

// A definition the program comes with, as a run without a sites folder reads it (once).
const SiteDefinition& BuiltIn(std::string_view key) {
  static const Result<SiteDefinitions> sites = SitesInUse({});
  if (!sites) throw std::runtime_error(sites.error());
  for (const std::shared_ptr<const SiteDefinition>& site : *sites) {
    if (site->key == key) return *site;
  }
  throw std::runtime_error("no built-in site " + std::string(key));
}

// ---- The former visitors ----------------------------------------------------------------------

struct Telecast {
  std::string link, time, title, meta, description;
};

// What the families' day visitors shared: the field that the next text fills.
class FamilyVisitor : public PageVisitor {
 public:
  using Field = std::string Telecast::*;
  explicit FamilyVisitor(std::vector<Telecast>& telecasts) : telecasts_(telecasts) {}

  bool Leave(const DomNode& node, std::int32_t) override {
    if (block_.Leaving(node)) field_ = nullptr;
    return true;
  }

 protected:
  void TitleLink(const DomNode& a) {
    if (field_ != &Telecast::title) {
      field_ = nullptr;
    } else if (!telecasts_.empty()) {
      telecasts_.back().link = AttributeValue(a, "href");
    }
  }

  void PutText(const DomNode& text, Field next = nullptr) {
    if (field_ == &Telecast::time) {
      telecasts_.emplace_back().time = NodeValue(text);
    } else if (field_ && !telecasts_.empty()) {
      telecasts_.back().*field_ = NodeValue(text);
    }
    field_ = next;
  }

  std::vector<Telecast>& telecasts_;
  Field field_ = nullptr;
  InsideElement block_;
};

class SptiVisitor final : public FamilyVisitor {
 public:
  using FamilyVisitor::FamilyVisitor;
  bool Enter(const DomNode& node, std::int32_t) override {
    if (IsElement(node, "TD")) {
      field_ = ClassIs(node, "time") ? &Telecast::time : nullptr;
    } else if (IsElement(node, "DIV")) {
      const std::string cls = ClassOf(node);
      if (cls == "schedule-title") {
        field_ = &Telecast::title;
      } else if (cls == "program-meta") {
        field_ = &Telecast::meta;
      } else if (cls == "schedule-description") {
        field_ = &Telecast::description;
      } else {
        field_ = nullptr;
      }
    } else if (IsElement(node, "A")) {
      TitleLink(node);
    } else if (IsText(node)) {
      PutText(node);
    } else {
      field_ = nullptr;
    }
    return true;
  }
};

class HallmarkVisitor final : public FamilyVisitor {
 public:
  using FamilyVisitor::FamilyVisitor;
  bool Enter(const DomNode& node, std::int32_t) override {
    if (!block_.inside()) {
      if (IsElement(node, "TD") && ClassIs(node, "listing2")) block_.Mark(node);
      return true;
    }
    if (IsElement(node, "DIV")) {
      const std::string cls = ClassOf(node);
      if (cls == "listings_time") {
        field_ = &Telecast::time;
      } else if (cls == "h1") {
        field_ = &Telecast::title;
      }
    } else if (IsElement(node, "A")) {
      TitleLink(node);
    } else if (IsText(node)) {
      PutText(node, field_ == &Telecast::title ? &Telecast::description : nullptr);
    } else {
      field_ = nullptr;
    }
    return true;
  }
};

// ---- The benchmarks ---------------------------------------------------------------------------

struct Page {
  std::string bytes;
  DomNode root;
  std::size_t telecasts = 0;  // as the rules read them, which the former visitor must match
};

Page& PageOf(const std::string& sample, const std::string& key) {
  static std::map<std::string, std::unique_ptr<Page>> pages;
  if (const auto found = pages.find(key); found != pages.end()) return *found->second;
  auto& page = pages[key];
  page = std::make_unique<Page>();
  page->bytes = BigDayPage(sample, 1000000);
  page->root = ParseHtml(page->bytes);
  SiteDayPage read;
  SiteDayVisitor visitor(BuiltIn(key), read);
  Walk(page->root, visitor);
  page->telecasts = read.telecasts.size();
  return *page;
}

void Rules(benchmark::State& state, const char* sample, const char* key) {
  const Page& page = PageOf(sample, key);
  const SiteDefinition& site = BuiltIn(key);
  for (auto _ : state) {
    SiteDayPage read;
    SiteDayVisitor visitor(site, read);
    Walk(page.root, visitor);
    if (read.telecasts.size() != page.telecasts) state.SkipWithError("another count");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.bytes.size()));
  state.counters["telecasts"] = static_cast<double>(page.telecasts);
}

template <typename Visitor>
void Former(benchmark::State& state, const char* sample, const char* key) {
  const Page& page = PageOf(sample, key);
  for (auto _ : state) {
    std::vector<Telecast> read;
    Visitor visitor(read);
    Walk(page.root, visitor);
    if (read.size() != page.telecasts) state.SkipWithError("another count");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.bytes.size()));
}

BENCHMARK_CAPTURE(Rules, spti, "axnscifi/day.html", "spti")->Unit(benchmark::kMillisecond);
void Cpp(benchmark::State& state, const char* sample, const char* key) {
  if (std::string_view(key) == "spti") {
    Former<SptiVisitor>(state, sample, key);
  } else {
    Former<HallmarkVisitor>(state, sample, key);
  }
}

BENCHMARK_CAPTURE(Cpp, spti, "axnscifi/day.html", "spti")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Rules, hallmark, "hallmark/day.html", "hallmark")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cpp, hallmark, "hallmark/day.html", "hallmark")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvsched::bench

BENCHMARK_MAIN();
