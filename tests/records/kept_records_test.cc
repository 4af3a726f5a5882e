// Records kept beside the pages in a real cache file: the same bytes read the same way by the
// same reader are not parsed again; anything else, damage included, is read from the page.

#include "records/kept_records.h"

#include <gtest/gtest.h>

#include "cache/page_cache.h"
#include "cache/sqlite_handle.h"
#include "net/curl_http_client.h"
#include "operator/announce_reader.h"
#include "page/page_loader.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "units/shared_page_cache.h"

namespace tvsched {
namespace {

using httplib::Request;
using httplib::Response;

constexpr const char* kAnnounce =
    "<ul class=\"enum\"><li>Год: <b>2001</b></li></ul><div class=\"brief\"><p>Фильм.</p></div>";

class KeptRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.server().Get(
        "/a", [this](const Request&, Response& res) { res.set_content(page_, contentType_); });
    server_.Start();
  }

  // One run: a loader over a cache of its own door, reading the page once with `reader`, as a
  // page of `kind`.
  Announce Read(const std::string& reader = "announce", CodePage codePage = CodePage::Utf8,
                PageKind kind = PageKind::Announce) {
    auto opened = PageCache::Open(cache_, [](const std::string&) {});
    SharedPageCache cache(std::move(opened), 7);
    CachedPageStore store(cache);
    CurlHttpClient client({5, 2, 10}, cancel_);
    PageLoader loader(client, cancel_, hosts_, {3, {}, std::chrono::seconds(30)});
    loader.SetStore(&store, false);
    const PageRequest request{server_.Url("/a"), codePage, true, std::nullopt, kind};
    Announce announce =
        ReadKept<Announce>(loader, request, reader, [this](const DomNode& root, Announce& read) {
          ++parsed;
          AnnounceVisitor visitor(read);
          Walk(root, visitor);
        }).records;
    loader.CommitStore();
    return announce;
  }

  // The page's body as the cache holds it.
  std::string Stored() {
    SharedPageCache cache(PageCache::Open(cache_, [](const std::string&) {}), 7);
    const std::optional<StoredPage> stored = cache.Find(server_.Url("/a"));
    return stored ? stored->body : "none";
  }

  void DamageRecords(std::size_t at) {
    Database db(cache_ + "/pages.sqlite", SQLITE_OPEN_READWRITE);
    Statement damage(db,
                     "UPDATE pages SET records = substr(records, 1, ?1) || "
                     "CASE substr(records, ?1 + 1, 1) WHEN x'00' THEN x'01' ELSE x'00' END || "
                     "substr(records, ?1 + 2)");
    damage.BindInt64(1, static_cast<std::int64_t>(at));
    damage.Step();
  }

  TestHttpServer server_;
  CancelSignal cancel_;
  HostPoliteness hosts_;
  TempDir dir_;
  std::string cache_ = dir_.File("cache");
  std::string page_ = kAnnounce;
  std::string contentType_ = "text/html";
  int parsed = 0;
};

TEST_F(KeptRecordsTest, TheSameBytesReadTheSameWayAreNotParsedAgain) {
  const Announce first = Read();
  EXPECT_EQ(first.list, "Год: 2001");
  EXPECT_EQ(first.brief, "\nФильм.");
  EXPECT_EQ(parsed, 1);
  const Announce again = Read();
  EXPECT_EQ(parsed, 1);
  EXPECT_EQ(again.list, first.list);
  EXPECT_EQ(again.brief, first.brief);

  // Anything the records came from that is not the same reads the page anew.
  const struct {
    const char* what;
    std::function<void()> change;
    std::string reader = "announce";
    CodePage codePage = CodePage::Utf8;
  } kChanges[] = {
      {"other bytes", [this] { page_ += "<p>"; }},
      {"another reader", [] {}, "another reader"},
      {"another code page", [] {}, "announce", CodePage::Ansi},
      {"another declared character set", [this] { contentType_ = "text/html; charset=utf-8"; }},
  };
  for (const auto& change : kChanges) {
    SCOPED_TRACE(change.what);
    change.change();
    parsed = 0;
    Read(change.reader, change.codePage);
    EXPECT_EQ(parsed, 1);
  }
}

TEST_F(KeptRecordsTest, DamagedRecordsAreReadFromThePage) {
  const Announce first = Read();
  for (std::size_t at : {0u, 5u, 40u, 60u}) {
    SCOPED_TRACE(at);
    DamageRecords(at);
    parsed = 0;
    const Announce read = Read();
    EXPECT_EQ(parsed, 1);
    EXPECT_EQ(read.list, first.list);
    EXPECT_EQ(read.brief, first.brief);
  }
}

TEST_F(KeptRecordsTest, AListingNotUnderstoodLeavesTheLastGoodCopyInTheCache) {
  // The announce reader stands in for any reader: a page without the brief block is not
  // understood. A listing that was not understood is not kept; a programme's page without a
  // text is kept as any other.
  const std::string changed = "<ul class=\"enum\"><li>Год</li></ul><div class=\"summary\"></div>";
  const struct {
    const char* name;
    PageKind kind;
    std::string stored;
  } kCases[] = {
      {"a listing", PageKind::Listing, kAnnounce},
      {"an announce page", PageKind::Announce, changed},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    cache_ = dir_.File(c.name);
    page_ = kAnnounce;
    EXPECT_TRUE(Read("announce", CodePage::Utf8, c.kind).understood);
    page_ = changed;
    EXPECT_FALSE(Read("announce", CodePage::Utf8, c.kind).understood);
    EXPECT_EQ(Stored(), c.stored);
  }
}

}  // namespace
}  // namespace tvsched
