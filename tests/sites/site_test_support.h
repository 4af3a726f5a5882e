#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/channel_config.h"
#include "html/html_engine.h"
#include "net/http_client.h"
#include "page/page_loader.h"
#include "records/day_date.h"
#include "schedule/schedule_file.h"
#include "schedule/settle.h"
#include "schedule/text_writer.h"
#include "sites/site_catalog.h"
#include "sites/site_day.h"
#include "support/temp_dir.h"

namespace tvsched {

// A definition the program comes with, as a run without a sites folder reads it (once). A
// definition that does not read, or a key of none, fails the test and ends the program.
inline const SiteDefinition& BuiltInSite(std::string_view key) {
  static const Result<SiteDefinitions> sites = SitesInUse({});
  if (!sites) {
    ADD_FAILURE() << sites.error();
    std::abort();
  }
  for (const std::shared_ptr<const SiteDefinition>& site : *sites) {
    if (site->key == key) return *site;
  }
  ADD_FAILURE() << "no built-in site " << key;
  std::abort();
}

// The number of the definition's field `name`.
inline std::size_t FieldNumber(const SiteDefinition& site, std::string_view name) {
  const auto found = std::find(site.fields.begin(), site.fields.end(), name);
  EXPECT_NE(found, site.fields.end()) << name;
  return static_cast<std::size_t>(found - site.fields.begin());
}

// The telecasts of a day page read by the definition, one a line: the `fields` joined by "|".
inline std::string TelecastLines(const SiteDefinition& site, const std::string& html,
                                 std::initializer_list<const char*> fields) {
  SiteDayPage page;
  SiteDayVisitor visitor(site, page);
  Walk(ParseHtml(html), visitor);
  std::string lines;
  for (const SiteTelecast& telecast : page.telecasts) {
    const char* separator = "";
    for (const char* field : fields) {
      lines += separator + telecast.fields[FieldNumber(site, field)];
      separator = "|";
    }
    lines += "\n";
  }
  return lines;
}

// The text of a telecast page read by the definition.
inline std::string PageTextOf(const SiteDefinition& site, const std::string& html) {
  SiteTelecastPage page;
  SitePageVisitor visitor(*site.page, page);
  Walk(ParseHtml(html), visitor);
  return page.text;
}

// Answers from a table of pages and records every address asked for. An address missing from
// the table brings nothing (so the loader tries it 30 times); `cancelAt` sets the cancel flag
// when it is fetched.
class FakeHttpClient final : public HttpClient {
 public:
  HttpResult Fetch(const HttpRequest& request, std::string& body) override {
    const std::string& url = request.url;
    requested.push_back(url);
    if (url == cancelAt) cancel.Request();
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
  std::string cancelAt;
  std::vector<std::string> requested;
  CancelSignal cancel;
};

// One day of a run, 5 March 2010, for a channel site reader: a real page loader over the fake
// client, and the pages the reader said it read.
class SiteDayTest : public ::testing::Test {
 public:
  // The day of a built-in site.
  SiteDay Read(std::string_view key, const std::string& base) {
    return ReadSiteDay(BuiltInSite(key), reading_, base, date_);
  }

 protected:
  // The day's block as schedule.new shows it, after the records were settled for `entry`.
  std::string Written(SiteDay day, ChannelEntry& entry) {
    SettleSiteDay(day, entry);
    TempDir dir;
    auto file = std::move(ScheduleFile::Create(dir.File("schedule.new")).value());
    {
      TextWriter writer(*file);
      writer.Write(date_, entry, day);
    }
    file->Commit();
    return dir.Read("schedule.new").substr(kCreditLine.size() + 2);
  }

  // The heading line of a channel's block on this day.
  static std::string Heading(const std::string& name) {
    return "\n5 March 2010" + std::string(kAnnounceMarker) + name + "\n";
  }

  FakeHttpClient client_;
  HostPoliteness hosts_;
  PageLoader loader_{client_, client_.cancel, hosts_,
                     RetryPolicy{30, {}, std::chrono::seconds(300)}};
  int pages_ = 0;
  std::vector<PageRead> read_;  // what the reader told of each page
  SiteReading reading_{loader_, client_.cancel, [this](const PageRead& page) {
                         ++pages_;
                         read_.push_back(page);
                       }};
  const DayDate date_{5, 3, "March", 2010};
};

}  // namespace tvsched
