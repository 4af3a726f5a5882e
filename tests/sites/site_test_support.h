#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/day_date.h"
#include "app/run_context.h"
#include "app/schedule_file.h"
#include "app/schedule_writer.h"
#include "config/channel_config.h"
#include "page/engine_error.h"
#include "page/http_client.h"
#include "page/page_loader.h"

namespace tvsched {

// Answers from a table of pages and records every address asked for. An address missing from
// the table brings nothing (so the loader tries it 30 times); one in `failures` raises that
// error, as the page layer would; `cancelAt` sets the cancel flag when it is fetched.
class FakeHttpClient : public HttpClient {
 public:
  enum class Failure { kEngineError, kOutOfMemory };

  HttpResult Fetch(const HttpRequest& request, std::string& body) override {
    const std::string& url = request.url;
    requested.push_back(url);
    if (url == cancelAt) cancel.Request();
    if (const auto failure = failures.find(url); failure != failures.end()) {
      if (failure->second == Failure::kEngineError) throw EngineError(kErrorOutOfMemory);
      throw std::bad_alloc();
    }
    const auto page = pages.find(url);
    body = page == pages.end() ? std::string() : page->second;
    HttpResult result;
    if (body.empty()) {
      result.error = FetchError::EmptyAnswer;
      result.reason = "an empty answer";
    }
    return result;
  }

  std::map<std::string, std::string> pages;
  std::map<std::string, Failure> failures;
  std::string cancelAt;
  std::vector<std::string> requested;
  CancelSignal cancel;
};

// One day of a run, 5 March 2010, lent to a channel site reader: a real page loader over the fake
// client, schedule.new in a directory of its own, the counters and the progress label.
class SiteDayTest : public ::testing::Test {
 protected:
  ~SiteDayTest() override {
    file_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // Everything the reader wrote, byte for byte.
  std::string Written() {
    file_->Close();
    std::ifstream in(directory_ / "schedule.new", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The heading line of a channel's block on this day.
  static std::string Heading(const std::string& name) {
    return "\n5 March 2010" + std::string(kAnnounceMarker) + name + "\n";
  }

  // The progress lines printed to stdout since CaptureStdout, without "\r" and padding.
  static std::vector<std::string> ProgressLines(const std::string& printed) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while ((start = printed.find('\r', start)) != std::string::npos) {
      const std::size_t end = printed.find('\r', start + 1);
      std::string line = printed.substr(start + 1, end - start - 1);
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
      start = end;
    }
    return lines;
  }

  static std::filesystem::path MakeDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tvsched-sites-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
    return pattern;
  }

  static std::unique_ptr<ScheduleFile> CreateFile(const std::filesystem::path& directory) {
    std::string error;
    auto file = ScheduleFile::Create((directory / "schedule.new").string(), error);
    if (!file) throw std::runtime_error("cannot create schedule.new: " + error);
    return file;
  }

  // In this order: each member may use those before it.
  std::filesystem::path directory_ = MakeDirectory();
  std::unique_ptr<ScheduleFile> file_ = CreateFile(directory_);
  FakeHttpClient client_;
  HostPoliteness hosts_;
  PageLoader loader_{client_, client_.cancel, hosts_, RetryPolicy{30, {}, std::chrono::seconds(300)}};
  Console console_;
  std::int32_t done_ = 0;
  std::int32_t total_ = 0;
  std::int32_t pages_ = 0;
  const DayDate date_{5, 3, "March", 2010};
  const std::string heading_ = "5 March 2010";
  RunContext context_{*file_, &date_, &heading_, "NTV+", &done_, &total_,
                      &pages_,  loader_, console_, client_.cancel};
};

}  // namespace tvsched
