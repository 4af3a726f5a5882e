// The page layer on operator schedule pages of about 100 KB and 1 MB, made at start-up from the
// sample site's benchmark template. Three ways from bytes to a read page:
//
//   gumbo_parse   the parser alone on the UTF-8 bytes, and freeing its output (the floor)
//   our_page      what the loader does after a download (bytes into the engine's download
//                 buffer, ParseDownload: check, pre-pass, parse into the arena), the schedule
//                 reader's full walk (texts converted to CP1251), and dropping the page
//   malloc_page   our_page with the parser on the default allocator instead of the arena
//
// and the pieces of our_page on their own (validate, prepass, our_parse, walk, walk_only).
// After the runs a summary gives the ratios to the floor, the allocations per page and the peak
// heap of one page.

#include <benchmark/benchmark.h>
#include <gumbo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "alloc_count.h"
#include "html/gumbo_tree.h"
#include "html/html_engine.h"
#include "html/page_visitor.h"
#include "html/parse_limits.h"
#include "operator/day_schedule_reader.h"
#include "sample_file.h"
#include "text/code_page.h"

namespace tvsched::bench {
namespace {

// ---- The pages --------------------------------------------------------------------------------

void Replace(std::string& text, const std::string& key, const std::string& value) {
  // The braces are part of the search text, so the key "DATE" matches "{{DATE}}" and leaves a bare
  // "DATE" in the template alone.
  const std::string placeholder = "{{" + key + "}}";
  for (std::size_t pos = 0; (pos = text.find(placeholder, pos)) != std::string::npos;) {
    text.replace(pos, placeholder.size(), value);
    // Resumes behind the inserted value, so a value that itself held the placeholder would not be
    // expanded again and the loop ends.
    pos += value.size();
  }
}

// The sample server's titles of generated programmes, HTML-escaped as it serves them.
const char* const kTitles[] = {
    "Новости",
    "Х/ф «Дорога домой»",
    "Сериал «Гавань»",
    "Documentary: Deep Ocean",
    "Утренний эфир",
    "Спорт &amp; здоровье",
    "Мультфильмы",
    "Кулинарная студия",
    "Путешествия",
    "Х/ф «Ветер»",
    "Ток-шоу \"Мнение\"",
    "Music Hour",
    "Сериал «Следствие»",
    "Прогноз погоды",
    "Наука 2.0",
    "Вечерний концерт",
};
// 16 titles; Programme takes the number modulo this, so programme 16 has the title of programme 0
// again.
constexpr int kTitleCount = sizeof kTitles / sizeof kTitles[0];

// One programme block in the form the sample server generates.
std::string Programme(int number) {
  // Starts at 06:00 and steps by 7 minutes, wrapping at midnight: number 1 gives 06:07, number 154
  // gives 1438 minutes or 23:58, and number 155 gives 1445 % 1440 = 5, or 00:05.
  const int minutes = (6 * 60 + number * 7) % (24 * 60);
  char time[8];
  std::snprintf(time, sizeof time, "%02d:%02d", minutes / 60, minutes % 60);
  return std::string("<div class=\"program\"><div class=\"time\">") + time +
         "</div><div class=\"content\"><a href=\"/tv/announce/b20001-20100521-" +
         std::to_string(number + 1) + ".xl\">" + kTitles[number % kTitleCount] + "</a><p>Выпуск " +
         std::to_string(number + 1) + "</p></div></div>";
}

// One generated input. The benchmarks hold its address while they run, and the full-read ones
// compare what they read with `programmes`.
struct SchedulePage {
  std::string label;
  std::string html;
  int programmes = 0;
};

// The benchmark schedule template with as many rows of two programmes as make it reach `target`
// bytes; the last row is the "row2 lastrow" block.
SchedulePage MakeSchedulePage(const std::string& label, std::size_t target) {
  // ReadSample throws when the template cannot be read, which ends the program before a benchmark
  // is registered.
  std::string shell = ReadSample("operator/bench/schedule.html");
  Replace(shell, "CHANNEL_NAME", "Тестовый канал 1");
  Replace(shell, "WEEKDAY_RU", "пт");
  Replace(shell, "DATE", "21.05.2010");
  std::vector<std::string> rows;
  // Counts the shell with its "{{PROGRAMS}}" placeholder still in it. With one such placeholder
  // the finished page is 5 bytes shorter than the final sum: 12 for the placeholder and 1 for the
  // dropped newline go, 8 for " lastrow" come.
  std::size_t size = shell.size();
  int number = 0;
  while (size < target) {
    std::string row =
        "<div class=\"row2\">\n" + Programme(number) + "\n" + Programme(number + 1) + "\n</div>\n";
    // Two programmes per row, so after the loop `number` is the count of programmes and becomes
    // the page's expected result.
    number += 2;
    size += row.size();
    rows.push_back(std::move(row));
  }
  // Needs at least one row, so `target` must be larger than the filled shell. The quotes in the
  // search text make it match the row's own class attribute; the 6 characters replaced are row2
  // with both quotes.
  rows.back().replace(rows.back().find("\"row2\""), 6, "\"row2 lastrow\"");
  std::string programmes;
  for (const std::string& row : rows) programmes += row;
  // Drops the newline after the last row.
  programmes.pop_back();
  // Filled in last, so the earlier replacements did not have to scan the generated rows.
  Replace(shell, "PROGRAMS", programmes);
  return {label, std::move(shell), number};
}

// ---- Counting -----------------------------------------------------------------------------

std::uint64_t gumboAllocations = 0;

// Allocator callback for gumbo; the unnamed first parameter is its user data. It goes through
// malloc, so in the counting build a call here shows up in AllocCounts::mallocs as well.
void* CountingGumboAllocate(void*, std::size_t size) {
  ++gumboAllocations;
  return std::malloc(size);
}
void GumboFree(void*, void* ptr) { std::free(ptr); }

// Heap calls inside the timed loop, as counters per iteration.
class AllocMeter {
 public:
  // Takes the starting counts, so it has to be constructed after the set-up and any warm-up page,
  // directly before the timed loop.
  AllocMeter() : start_(CurrentAllocCounts()), gumboStart_(gumboAllocations) {}

  // To be called after the loop, when state.iterations() is final.
  void Report(benchmark::State& state, std::size_t pageBytes) const {
    state.SetBytesProcessed(
        static_cast<std::int64_t>(static_cast<std::size_t>(state.iterations()) * pageBytes));
    if (!CountsAllocations()) return;
    // Read before the counters below are inserted, because inserting into their map allocates too.
    const AllocCounts now = CurrentAllocCounts();
    // The library divides such a counter by the iterations: 500 calls over 10 iterations are
    // reported as 50.
    const auto perPage = benchmark::Counter::kAvgIterations;
    state.counters["allocs"] = benchmark::Counter(double(now.mallocs - start_.mallocs), perPage);
    state.counters["news"] = benchmark::Counter(double(now.news - start_.news), perPage);
    state.counters["alloc_KB"] =
        benchmark::Counter(double(now.bytes - start_.bytes) / 1024.0, perPage);
    // Shown just for the ways whose parser ran with FloorOptions during the loop; a parse into the
    // arena does not move this count.
    if (gumboAllocations != gumboStart_) {
      state.counters["gumbo_allocs"] =
          benchmark::Counter(double(gumboAllocations - gumboStart_), perPage);
    }
  }

 private:
  AllocCounts start_;
  std::uint64_t gumboStart_;
};

// ---- The three ways -----------------------------------------------------------------------

GumboOptions FloorOptions() {
  // The default options with error recording off (max_errors 0) and the counting allocator. The
  // allocator and deallocator belong together, so the same options must be used to parse and to
  // destroy the output.
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  options.allocator = CountingGumboAllocate;
  options.deallocator = GumboFree;
  return options;
}

[[gnu::noinline]] void GumboParsePage(const GumboOptions& options, const std::string& html) {
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  // Makes the compiler treat the output as used, so the parse cannot be dropped as having no
  // effect.
  benchmark::DoNotOptimize(output);
  gumbo_destroy_output(&options, output);
}

// What ReadDaySchedule does once the loader's download has filled the buffer.
[[gnu::noinline]] std::size_t ReadOurPage(HtmlEngine& engine, const std::string& bytes) {
  // The copy stands in for the download and leaves `bytes` intact for the next iteration.
  engine.DownloadBuffer().assign(bytes);
  DayScheduleVisitor visitor;
  {
    // `root` ends with this block, so letting go of the page is part of the measured call and
    // happens before the schedule is taken.
    const DomNode root = engine.ParseDownload("UTF-8");
    tvsched::Walk(root, visitor);
  }
  return visitor.TakeSchedule().programmes.size();
}

// ParseDownload's steps on a UTF-8 page, with the parser on malloc: the same check and pre-pass,
// the same options but the allocator, and a page handle that frees the parser's output.
DomNode ParseWithMalloc(const std::shared_ptr<PageMemory>& memory) {
  // `text` is a view that moves from buffer to buffer: the download, then memory->text if decoding
  // was needed, then memory->trimmed if the pre-pass changed something. Gumbo's output points into
  // the text it parsed, so that buffer must stay unchanged while the page is in use.
  std::string_view text = memory->download;
  // Bytes that are already valid as they stand are parsed in place, without a copy.
  if (!DecodesUnchanged(text, "UTF-8")) {
    memory->text.clear();
    DecodePage(text, "UTF-8", memory->text);
    text = memory->text;
  }
  if (TrimToParserLimits(text, memory->trimmed)) text = memory->trimmed;
  // Static because the deleter below uses these options after this function has returned.
  static const GumboOptions options = FloorOptions();
  GumboOutput* output = gumbo_parse_with_options(&options, text.data(), text.size());
  std::shared_ptr<const ParsedPage> page(new ParsedPage(memory, output),
                                         [output](const ParsedPage* parsed) {
                                           // The ParsedPage goes first because it refers to the
                                           // output; the parser's tree is destroyed after it, with
                                           // the options it was made with.
                                           delete parsed;
                                           gumbo_destroy_output(&options, output);
                                         });
  // Without a body the result is an empty node, and `page` going out of scope frees the tree at
  // once.
  const GumboNode* body = page->body();
  if (!body) return {};
  // The node takes over the share in the page, so the tree lives as long as a node holds it.
  // `body` was fetched beforehand because `page` is empty after the move.
  return DomNode(std::move(page), body);
}

[[gnu::noinline]] std::size_t ReadMallocPage(const std::shared_ptr<PageMemory>& memory,
                                             const std::string& bytes) {
  // Reuses the buffers of `memory` from the page before, which is possible because that page's
  // nodes were dropped before the previous call returned.
  memory->download.assign(bytes);
  DayScheduleVisitor visitor;
  {
    const DomNode root = ParseWithMalloc(memory);
    tvsched::Walk(root, visitor);
  }
  return visitor.TakeSchedule().programmes.size();
}

// A visitor that only counts, for the cost of the walk itself.
class CountingVisitor final : public PageVisitor {
 public:
  bool Enter(const DomNode&, std::int32_t) override {
    ++visited;
    return true;
  }
  std::size_t visited = 0;
};

// ---- Benchmarks ---------------------------------------------------------------------------

void GumboParse(benchmark::State& state, const SchedulePage* page) {
  // No warm-up page is needed here: an iteration frees its whole output and hands nothing on to
  // the next.
  const GumboOptions options = FloorOptions();
  const AllocMeter meter;
  for (auto _ : state) GumboParsePage(options, page->html);
  meter.Report(state, page->html.size());
}

// Times the full read with one engine for the whole run. The meter starts after the warm-up page,
// so what the engine allocates on its first page stays out of the per-page counts.
void OurPage(benchmark::State& state, const SchedulePage* page) {
  HtmlEngine engine;
  ReadOurPage(engine, page->html);  // the run's loader has read pages before
  const AllocMeter meter;
  for (auto _ : state) {
    // Guards the figures: a page that yields another number of programmes than were generated ends
    // the run with an error, and SummaryReporter leaves such runs out. SkipWithError does not
    // leave the loop by itself, hence the break.
    if (ReadOurPage(engine, page->html) != std::size_t(page->programmes)) {
      state.SkipWithError("the page did not read as generated");
      break;
    }
  }
  meter.Report(state, page->html.size());
}

// Mirrors OurPage, with a PageMemory that lives across iterations in the engine's place, so its
// buffers have grown before the meter starts.
void MallocPage(benchmark::State& state, const SchedulePage* page) {
  auto memory = std::make_shared<PageMemory>();
  ReadMallocPage(memory, page->html);
  const AllocMeter meter;
  for (auto _ : state) {
    if (ReadMallocPage(memory, page->html) != std::size_t(page->programmes)) {
      state.SkipWithError("the page did not read as generated");
      break;
    }
  }
  meter.Report(state, page->html.size());
}

void Validate(benchmark::State& state, const SchedulePage* page) {
  const AllocMeter meter;
  for (auto _ : state) benchmark::DoNotOptimize(DecodesUnchanged(page->html, "UTF-8"));
  meter.Report(state, page->html.size());
}

void PrePass(benchmark::State& state, const SchedulePage* page) {
  // Declared outside the loop so that its capacity carries over from one iteration to the next.
  std::string trimmed;
  const AllocMeter meter;
  for (auto _ : state) benchmark::DoNotOptimize(TrimToParserLimits(page->html, trimmed));
  meter.Report(state, page->html.size());
}

// Times the copy into the download buffer, the parse and the release of the page, without a walk.
// No page is read ahead of the meter, so the engine's first allocations are spread over the
// iterations in the counts.
void OurParse(benchmark::State& state, const SchedulePage* page) {
  HtmlEngine engine;
  const AllocMeter meter;
  for (auto _ : state) {
    engine.DownloadBuffer().assign(page->html);
    const DomNode root = engine.ParseDownload("UTF-8");
    benchmark::DoNotOptimize(root.raw());
  }
  meter.Report(state, page->html.size());
}

// Parses once outside the loop and walks that same tree in each iteration, with a new visitor
// because TakeSchedule takes the result out of the old one.
void Walk(benchmark::State& state, const SchedulePage* page) {
  HtmlEngine engine;
  engine.DownloadBuffer().assign(page->html);
  const DomNode root = engine.ParseDownload("UTF-8");
  const AllocMeter meter;
  for (auto _ : state) {
    DayScheduleVisitor visitor;
    // The qualification is needed: in this namespace a plain Walk is the benchmark function
    // itself.
    tvsched::Walk(root, visitor);
    benchmark::DoNotOptimize(visitor.TakeSchedule());
  }
  meter.Report(state, page->html.size());
}

// The same traversal with CountingVisitor, so that no schedule is built and no texts are gathered
// by the visitor.
void WalkOnly(benchmark::State& state, const SchedulePage* page) {
  HtmlEngine engine;
  engine.DownloadBuffer().assign(page->html);
  const DomNode root = engine.ParseDownload("UTF-8");
  const AllocMeter meter;
  for (auto _ : state) {
    CountingVisitor visitor;
    tvsched::Walk(root, visitor);
    // Using the count keeps the compiler from removing the walk.
    benchmark::DoNotOptimize(visitor.visited);
  }
  meter.Report(state, page->html.size());
}

// ---- Peak heap of one page ------------------------------------------------------------------

struct PeakHeap {
  // Values in KB of 1024 bytes. They are zero in the plain build, where nothing is tracked.
  double gumbo = 0, ours = 0, oursKept = 0, malloc = 0;
};

double Kb(std::int64_t bytes) { return double(bytes) / 1024.0; }

// Runs `work` with live-byte tracking on. Calls must not be nested, since starting resets the
// totals. Blocks allocated earlier but freed inside `work` count as negative.
template <typename F>
LiveBytes Tracked(F&& work) {
  StartTrackingLiveBytes();
  work();
  return StopTrackingLiveBytes();
}

PeakHeap MeasurePeakHeap(const SchedulePage& page) {
  PeakHeap peak;
  const GumboOptions options = FloorOptions();
  peak.gumbo = Kb(Tracked([&] { GumboParsePage(options, page.html); }).peak);
  {
    // A fresh engine: its download buffer, text buffers and arena blocks all come new.
    std::unique_ptr<HtmlEngine> engine;
    // `engine` is declared outside the lambda so that it survives this measurement and its release
    // can be measured next.
    peak.ours = Kb(Tracked([&] {
                     engine = std::make_unique<HtmlEngine>();
                     ReadOurPage(*engine, page.html);
                   }).peak);
    // What stays allocated between pages (the loader keeps its engine for the whole run).
    peak.oursKept = -Kb(Tracked([&] { engine.reset(); }).end);
  }
  // The PageMemory is created inside the lambda, so its buffers count towards the peak too.
  peak.malloc = Kb(Tracked([&] {
                     auto memory = std::make_shared<PageMemory>();
                     ReadMallocPage(memory, page.html);
                   }).peak);
  return peak;
}

// ---- Summary --------------------------------------------------------------------------------

struct Result {
  std::vector<double> times;  // real time per iteration, microseconds
  benchmark::UserCounters counters;
  bool median = false;  // times holds the library's median of the repetitions
};

// The console output as usual, and the results kept for the summary: each repetition's time, or
// only the median when the repetitions themselves are not reported.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  explicit SummaryReporter(OutputOptions options) : ConsoleReporter(options) {}

  // Gathers results under the benchmark's name, such as "our_page/100KB", then lets the base class
  // print as usual. Failed runs are skipped, so a way that only failed has no entry and appears as
  // 0 or not at all in the summary.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      Result& result = results[run.run_name.function_name];
      if (run.run_type == Run::RT_Iteration) {
        // Times are in microseconds because main registers the benchmarks with that unit. Once a
        // median has arrived, further repetitions are not added to it.
        if (!result.median) result.times.push_back(run.GetAdjustedRealTime());
        result.counters = run.counters;
      } else if (run.aggregate_name == "median") {
        // Replaces the collected repetitions: three times and their median leave one value, which
        // Median() then returns as it is.
        result.times = {run.GetAdjustedRealTime()};
        result.median = true;
        result.counters = run.counters;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, Result> results;
};

// --benchmark_color as the library reads it for its own console reporter.
benchmark::ConsoleReporter::OutputOptions ConsoleOptions(int argc, char** argv) {
  // A later flag overrides an earlier one. With "auto" the output is coloured if stdout is a
  // terminal; other values such as "false" turn colour off.
  std::string color = "auto";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    constexpr std::string_view kFlag = "--benchmark_color=";
    if (arg.substr(0, kFlag.size()) == kFlag) color = arg.substr(kFlag.size());
  }
  const bool useColor = color == "true" || color == "yes" || color == "1" ||
                        ((color == "auto") && isatty(STDOUT_FILENO));
  return useColor ? benchmark::ConsoleReporter::OO_ColorTabular
                  : benchmark::ConsoleReporter::OO_Tabular;
}

// Takes a copy because it sorts. {3, 1, 2} gives 2, {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, and an
// empty list gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value is already per iteration, as the library averaged it before reporting; a counter that
// was not set reads as 0.
double CounterValue(const Result& result, const char* name) {
  auto it = result.counters.find(name);
  return it == result.counters.end() ? 0 : double(it->second.value);
}

// Prints up to three tables from the collected results: times and ratios, the pieces, and the heap
// figures. A way left out by a filter reads as 0 in the first two tables and has no row in the
// third.
void PrintSummary(const std::map<std::string, Result>& results,
                  const std::vector<SchedulePage>& allPages,
                  const std::map<std::string, PeakHeap>& peaks) {
  std::vector<SchedulePage> pages;  // those that a benchmark ran on
  for (const SchedulePage& page : allPages) {
    for (const auto& [name, result] : results) {
      const std::string suffix = "/" + page.label;
      // The size check comes first so that the subtraction cannot wrap. "walk/1MB" ends in "/1MB"
      // and selects that page; the break adds the page once however many benchmarks ran on it.
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        pages.push_back(page);
        break;
      }
    }
  }
  if (pages.empty()) return;
  std::printf("\nSummary (medians of the repetitions; time per page)\n");
  std::printf("%-6s %9s %12s %12s %12s %7s %7s %11s %11s %11s\n", "page", "bytes", "gumbo_us",
              "ours_us", "malloc_us", "b/a", "c/a", "gumbo_MB/s", "ours_MB/s", "malloc_MB/s");
  for (const SchedulePage& page : pages) {
    auto time = [&](const char* kind) {
      auto it = results.find(std::string(kind) + "/" + page.label);
      return it == results.end() ? 0.0 : Median(it->second.times);
    };
    const double a = time("gumbo_parse"), b = time("our_page"), c = time("malloc_page");
    // Bytes per microsecond equal millions of bytes per second: 100000 bytes in 500 us are 200
    // MB/s.
    auto rate = [&](double us) { return us > 0 ? double(page.html.size()) / us : 0.0; };
    std::printf("%-6s %9zu %12.1f %12.1f %12.1f %7.3f %7.3f %11.1f %11.1f %11.1f\n",
                page.label.c_str(), page.html.size(), a, b, c, a > 0 ? b / a : 0, a > 0 ? c / a : 0,
                rate(a), rate(b), rate(c));
  }
  std::printf("\nPieces of our_page, as a share of gumbo_parse's time\n");
  std::printf("%-6s", "page");
  const char* const kPieces[] = {"validate", "prepass", "our_parse", "walk", "walk_only"};
  for (const char* piece : kPieces) std::printf(" %10s", piece);
  std::printf("\n");
  for (const SchedulePage& page : pages) {
    auto it = results.find("gumbo_parse/" + page.label);
    // Without a gumbo_parse result there is nothing to divide by, and the shares print as 0.
    const double a = it == results.end() ? 0 : Median(it->second.times);
    std::printf("%-6s", page.label.c_str());
    for (const char* piece : kPieces) {
      auto p = results.find(std::string(piece) + "/" + page.label);
      const double t = p == results.end() ? 0 : Median(p->second.times);
      std::printf(" %10.3f", a > 0 ? t / a : 0);
    }
    std::printf("\n");
  }
  if (!CountsAllocations()) {
    std::printf("\n(heap calls are counted by tvsched_page_bench, not by this plain build)\n");
    return;
  }
  std::printf("\nHeap per page: allocation calls (operator new among them) and peak bytes live\n");
  std::printf("%-6s %-12s %10s %10s %12s %14s\n", "page", "way", "allocs", "news", "alloc_KB",
              "peak_KB");
  for (const SchedulePage& page : pages) {
    // at() throws on an unknown label, so `peaks` must have an entry for each page that ran; main
    // fills it for all pages.
    const PeakHeap& peak = peaks.at(page.label);
    const std::pair<const char*, double> kWays[] = {
        {"gumbo_parse", peak.gumbo}, {"our_page", peak.ours}, {"malloc_page", peak.malloc}};
    for (const auto& [way, peakKb] : kWays) {
      auto it = results.find(std::string(way) + "/" + page.label);
      if (it == results.end()) continue;
      std::printf("%-6s %-12s %10.1f %10.1f %12.1f %14.1f\n", page.label.c_str(), way,
                  CounterValue(it->second, "allocs"), CounterValue(it->second, "news"),
                  CounterValue(it->second, "alloc_KB"), peakKb);
    }
    if (results.count("our_page/" + page.label)) {
      std::printf("%-6s %-12s %47.1f  (kept by the engine between pages)\n", page.label.c_str(),
                  "our_page", peak.oursKept);
    }
  }
}

// ---- Profiling --------------------------------------------------------------------------------

// Runs one way on one page `count` times, after one warm-up page, with nothing else around it:
// for callgrind (--toggle-collect='*ProfileLoop*' counts the loop alone) and perf.
template <typename F>
[[gnu::noinline]] std::size_t ProfileLoop(int count, F&& readPage) {
  std::size_t read = 0;
  for (int i = 0; i < count; ++i) read += readPage();
  return read;
}

int Profile(const std::string& name, int count, const std::vector<SchedulePage>& pages) {
  // The name has the form way/label, as in "our_page/1MB". Without a slash no page is found and
  // the usage text is printed.
  const auto slash = name.find('/');
  const std::string way = name.substr(0, slash);
  const SchedulePage* page = nullptr;
  for (const SchedulePage& p : pages) {
    if (slash != std::string::npos && p.label == name.substr(slash + 1)) page = &p;
  }
  if (!page || count < 1) {
    std::fprintf(stderr, "usage: --profile {gumbo_parse|our_page|malloc_page}/{100KB|1MB} N\n");
    return 2;
  }
  std::size_t read = 0;
  if (way == "gumbo_parse") {
    const GumboOptions options = FloorOptions();
    // The warm-up page stays outside ProfileLoop, so a profile restricted to that function does
    // not include it.
    GumboParsePage(options, page->html);
    read = ProfileLoop(count, [&] {
      GumboParsePage(options, page->html);
      // The parser alone yields no programme count, so `read` is the number of pages here and the
      // number of programmes for the other two ways.
      return std::size_t(1);
    });
  } else if (way == "our_page") {
    HtmlEngine engine;
    ReadOurPage(engine, page->html);
    read = ProfileLoop(count, [&] { return ReadOurPage(engine, page->html); });
  } else if (way == "malloc_page") {
    auto memory = std::make_shared<PageMemory>();
    ReadMallocPage(memory, page->html);
    read = ProfileLoop(count, [&] { return ReadMallocPage(memory, page->html); });
  } else {
    // An unknown way ends in the usage branch above: an empty name finds no page, so this call
    // prints the text and returns 2.
    return Profile("", 0, pages);
  }
  std::printf("%s: %d pages, %zu read\n", name.c_str(), count, read);
  return 0;
}

}  // namespace
}  // namespace tvsched::bench

int main(int argc, char** argv) {
  using namespace tvsched::bench;
  // Must be complete before the benchmarks are registered and must outlive their run, because they
  // keep pointers to its elements, which a later push_back could move.
  std::vector<SchedulePage> pages;
  pages.push_back(MakeSchedulePage("100KB", 100 * 1000));
  pages.push_back(MakeSchedulePage("1MB", 1000 * 1000));
  if (argc >= 2 && std::string_view(argv[1]) == "--profile") {
    // Missing arguments become an empty name or a count of 0, and atoi also gives 0 for text that
    // is no number; Profile answers these with its usage text.
    return Profile(argc >= 3 ? argv[2] : "", argc >= 4 ? std::atoi(argv[3]) : 0, pages);
  }

  // Has to come before Initialize, which removes the flags it recognises from argv.
  const auto consoleOptions = ConsoleOptions(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  using Function = void (*)(benchmark::State&, const SchedulePage*);
  // PrintSummary and Profile look these names up as literal strings, so a renamed entry has to be
  // renamed there too.
  const std::pair<const char*, Function> kBenchmarks[] = {
      {"gumbo_parse", GumboParse},
      {"our_page", OurPage},
      {"malloc_page", MallocPage},
      {"validate", Validate},
      {"prepass", PrePass},
      {"our_parse", OurParse},
      {"walk", Walk},
      {"walk_only", WalkOnly},
  };
  for (const SchedulePage& page : pages) {
    for (const auto& [name, function] : kBenchmarks) {
      benchmark::RegisterBenchmark((std::string(name) + "/" + page.label).c_str(), function, &page)
          ->Unit(benchmark::kMicrosecond);
    }
  }

  SummaryReporter reporter(consoleOptions);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::map<std::string, PeakHeap> peaks;
  // Done after the timed runs, so that tracking does not slow them.
  for (const SchedulePage& page : pages) peaks[page.label] = MeasurePeakHeap(page);
  PrintSummary(reporter.results, pages, peaks);
  benchmark::Shutdown();
  return 0;
}
