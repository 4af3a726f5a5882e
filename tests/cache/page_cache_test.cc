/*
 * Exercises the page cache on real SQLite files in a temporary directory: storing and finding,
 * freshness, old and damaged files, transactions, two caches on one file, and pruning. The
 * fixture's Open gives a cache a clock that reads the clock member and a callback that adds to
 * warnings, so a test moves time by assignment and counts messages. Tests that reopen, check or
 * measure the file first let the cache go out of scope, which closes it. The last test stands
 * apart and only covers how the directory is chosen from the environment.
 */
#include "cache/page_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cache/sqlite_handle.h"
#include "support/temp_dir.h"

namespace tvsched {
namespace {

using namespace std::string_literals;

// In seconds, the unit of the test clock and of the page ages.
constexpr std::int64_t kDay = 24 * 60 * 60;

StoredPage Page(const std::string& body) {
  StoredPage page;
  page.body = body;
  return page;
}

// A cache in DIR/cache with a clock the test sets and the warnings it gave.
class PageCacheTest : public ::testing::Test {
 public:
  // Both callbacks hold a pointer to the fixture and use its members at the time of the call. Two
  // caches opened this way therefore share one clock and one list of warnings.
  std::unique_ptr<PageCache> Open() {
    return PageCache::Open(
        directory(), [this](const std::string& text) { warnings.push_back(text); },
        [this] { return clock; });
  }

  std::string directory() const { return dir.File("cache"); }
  std::string file() const { return directory() + "/pages.sqlite"; }

  // 50 pages of 3000 bytes, in the database file itself once the cache is closed.
  void Fill() {
    // A failure here only returns from Fill; the calling test goes on.
    const auto cache = Open();
    ASSERT_TRUE(cache);
    for (int i = 0; i < 50; ++i) {
      cache->Store("http://host/" + std::to_string(i), Page(std::string(3000, 'x')));
    }
  }

  // Uses a connection of its own, so it judges what other connections left in the file. SQLite
  // answers with the single row "ok" when it finds no damage.
  std::string QuickCheck() const {
    Database db(file(), SQLITE_OPEN_READWRITE);
    Statement check(db, "PRAGMA quick_check");
    check.Step();
    return check.ColumnText(0);
  }

  TempDir dir;
  std::int64_t clock = 1'000'000;
  std::vector<std::string> warnings;
};

TEST_F(PageCacheTest, KeepsPagesAcrossRuns) {
  StoredPage page;
  // The s suffix keeps the length of the literal. Without it the string would end at the first
  // zero byte and be empty, and the test would not show that bodies may hold any bytes.
  page.body = "\x00\x01<html>\xff\x00"s;
  page.contentType = "text/html; charset=windows-1251";
  page.etag = "\"5e-1a\"";
  page.lastModified = "Tue, 01 Mar 2011 10:00:00 GMT";
  page.context = "channel 3460, 2011-03-01";
  {
    const auto cache = Open();
    ASSERT_TRUE(cache);
    cache->Store("http://host/a", page);
    // A page with an empty body must come back as a found page, not as a miss.
    cache->Store("http://host/empty", StoredPage{});
  }
  const auto cache = Open();
  ASSERT_TRUE(cache);
  const auto found = cache->Find("http://host/a");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->body, page.body);
  EXPECT_EQ(found->contentType, page.contentType);
  EXPECT_EQ(found->etag, page.etag);
  EXPECT_EQ(found->lastModified, page.lastModified);
  EXPECT_EQ(found->context, page.context);
  // The test never set storedAt on the page; Store takes the time from the cache's clock.
  EXPECT_EQ(found->storedAt, clock);
  const auto empty = cache->Find("http://host/empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->body, "");
  EXPECT_FALSE(cache->Find("http://host/b"));
  // Addresses are compared with regard to case.
  EXPECT_FALSE(cache->Find("http://host/A"));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(PageCacheTest, ANewerStoreReplacesThePage) {
  const auto cache = Open();
  ASSERT_TRUE(cache);
  StoredPage first = Page("first");
  first.etag = "\"1\"";
  cache->Store("http://host/a", first);
  clock += 60;
  cache->Store("http://host/a", Page("second"));
  const auto found = cache->Find("http://host/a");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->body, "second");
  // The new page had no etag, and the old one must not survive: a store replaces all the fields
  // instead of merging them.
  EXPECT_EQ(found->etag, "");
  EXPECT_EQ(found->storedAt, clock);
}

// A page stored after now, by a clock that went back, is not fresh either.
TEST_F(PageCacheTest, FreshEnoughCountsWholeDaysFromTheStore) {
  const auto cache = Open();
  ASSERT_TRUE(cache);
  // This page is never stored. FreshEnough gets all it needs from storedAt, the clock and the
  // number of days, so the loop only moves the clock. With 1 day, an age of 86399 seconds is fresh
  // and 86400 is not.
  StoredPage page;
  page.storedAt = clock;
  const struct {
    std::int64_t age;
    int days;
    bool fresh;
  } kCases[] = {
      {0, 1, true},         {kDay - 1, 1, true}, {kDay, 1, false}, {7 * kDay - 1, 7, true},
      {7 * kDay, 7, false}, {-60, 7, false},
  };
  const std::int64_t storedAt = clock;
  for (const auto& c : kCases) {
    clock = storedAt + c.age;
    EXPECT_EQ(cache->FreshEnough(page, c.days), c.fresh) << c.age << " s, " << c.days << " days";
  }
}

// None of the three directory levels exists beforehand. No clock is passed either, so this cache
// uses the default one.
TEST_F(PageCacheTest, MakesTheDirectoryWithItsParents) {
  const std::string nested = dir.File("a/b/c");
  const auto cache =
      PageCache::Open(nested, [this](const std::string& text) { warnings.push_back(text); });
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->path(), nested + "/pages.sqlite");
  EXPECT_TRUE(std::filesystem::exists(cache->path()));
  EXPECT_TRUE(warnings.empty());
}

// Each case leaves a bad pages.sqlite (and an older pages.sqlite.broken) behind.
TEST_F(PageCacheTest, AnUnusableFileIsKeptAsideAndANewOneMade) {
  // The table below refers to these strings instead of copying them, so they have to outlive the
  // loop.
  const std::string damaged = "the page cache " + file() + " was damaged; it is kept as " + file() +
                              ".broken and a new one is made";
  const std::string newer = "the page cache " + file() +
                            " has a newer layout than this program knows; it is kept as " + file() +
                            ".broken and a new one is made";
  const struct {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the fixture comes in as an
    // argument.
    void (*make)(PageCacheTest&);
    const std::string& warning;
  } kCases[] = {
      {"junk bytes",
       [](PageCacheTest& test) {
         // The temporary stream closes at the end of the statement, so the bytes are in the file
         // before the cache opens it.
         std::ofstream(test.file(), std::ios::binary) << std::string(5000, '\x17') << "junk";
       },
       damaged},
      {"cut short",
       [](PageCacheTest& test) {
         test.Fill();
         std::filesystem::resize_file(test.file(), std::filesystem::file_size(test.file()) / 2);
       },
       damaged},
      {"a damaged page",
       [](PageCacheTest& test) {
         test.Fill();
         std::fstream file(test.file(), std::ios::in | std::ios::out | std::ios::binary);
         // Overwrites bytes 12288 to 16383 and leaves the header at the start whole, so the damage
         // does not show in the first bytes of the file.
         file.seekp(3 * 4096);
         file << std::string(4096, '\xee');
       },
       damaged},
      {"user_version 99",
       [](PageCacheTest& test) {
         Database db(test.file(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
         db.Exec("CREATE TABLE pages (address TEXT, content BLOB)");
         db.SetUserVersion(99);
       },
       newer},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(directory());
    std::filesystem::create_directories(directory());
    // An earlier broken file and its log are already there. The file must be replaced and the log
    // removed, because SQLite takes a file named after the database plus "-wal" for its log, and
    // this one belongs to other content.
    std::ofstream(file() + ".broken") << "an older one";
    std::ofstream(file() + ".broken-wal") << "its log";
    c.make(*this);
    // Read before Open moves the file, to show later that it was kept byte for byte.
    const std::string bad = dir.Read("cache/pages.sqlite");
    // Some cases open a cache through Fill, and a warning from there must not be counted.
    warnings.clear();
    {
      const auto cache = Open();
      ASSERT_TRUE(cache);
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], c.warning);
      EXPECT_EQ(dir.Read("cache/pages.sqlite.broken"), bad);
      EXPECT_FALSE(dir.Exists("cache/pages.sqlite.broken-wal"));
      cache->Store("http://host/new", Page("new"));
      EXPECT_TRUE(cache->Find("http://host/new"));
    }
    // The cache is closed by now, so this checks the new file as it was left on disk.
    EXPECT_EQ(QuickCheck(), "ok");
    const auto again = Open();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Find("http://host/new"));
    // Still the one warning from the first opening: the new file is accepted without another.
    EXPECT_EQ(warnings.size(), 1u);
  }
}

TEST_F(PageCacheTest, AFileOfNoVersionIsRebuiltQuietly) {
  std::filesystem::create_directories(directory());
  {
    Database db(file(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // SetUserVersion is not called, so the file keeps SQLite's initial user_version of 0. Such a
    // file is neither reported nor put aside, and the page in it is lost.
    db.Exec("CREATE TABLE pages (address TEXT); INSERT INTO pages VALUES ('http://host/a')");
  }
  const auto cache = Open();
  ASSERT_TRUE(cache);
  EXPECT_FALSE(cache->Find("http://host/a"));
  cache->Store("http://host/a", Page("a"));
  EXPECT_TRUE(cache->Find("http://host/a"));
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(dir.Exists("cache/pages.sqlite.broken"));
}

TEST_F(PageCacheTest, TheFirstLayoutsPagesStayWithTheirUses) {
  std::filesystem::create_directories(directory());
  {
    Database db(file(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The table as version 1 had it. The last two numbers of a row are the time of the store and
    // of the last use, so "old" was last used at 100 and "used" at 5000.
    db.Exec(
        "CREATE TABLE pages (url TEXT PRIMARY KEY NOT NULL, body BLOB NOT NULL,"
        "  content_type TEXT NOT NULL, etag TEXT NOT NULL, last_modified TEXT NOT NULL,"
        "  context TEXT NOT NULL, stored_at INTEGER NOT NULL, last_used INTEGER NOT NULL);"
        "CREATE INDEX pages_by_use ON pages (last_used);"
        "INSERT INTO pages VALUES ('http://host/old', 'old', 'text/html', '\"e\"', '', 'c', 100,"
        "  100);"
        "INSERT INTO pages VALUES ('http://host/used', 'used', '', '', '', '', 100, 5000);");
    db.SetUserVersion(1);
  }
  clock = 5000;
  const auto cache = Open();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(warnings.empty());
  // This find counts as a use at 5000. Without it the page would go in the first pruning, where
  // the cutoff is 6000 - 1500 = 4500.
  const auto old = cache->Find("http://host/old");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->body, "old");
  EXPECT_EQ(old->etag, "\"e\"");
  EXPECT_EQ(old->context, "c");
  EXPECT_EQ(old->storedAt, 100);
  // The old layout has no column for this field, so it comes back empty.
  EXPECT_EQ(old->records, "");
  clock = 6000;
  // The byte limit of 1 MB is far above the few bytes stored, so only the age decides.
  cache->Prune(1500, 1 << 20);  // the page used at 5000 stays; the other was found at 5000
  EXPECT_TRUE(cache->Find("http://host/used"));
  EXPECT_TRUE(cache->Find("http://host/old"));
  clock = 8000;
  // The finds above moved the last use to 6000. At 8000 that is 2000 seconds ago, more than the
  // 1500 allowed.
  cache->Prune(1500, 1 << 20);
  EXPECT_FALSE(cache->Find("http://host/used"));
}

TEST_F(PageCacheTest, WithoutAPlaceForTheFileThereIsNoCache) {
  dir.Write("cache", "a file where the directory should be");
  EXPECT_FALSE(Open());
  ASSERT_EQ(warnings.size(), 1u);
  // Only the start is compared, as the rest is the reason, whose wording may differ between
  // systems.
  EXPECT_EQ(warnings[0].find("the page cache directory " + directory() + " cannot be made: "), 0u)
      << warnings[0];

  std::filesystem::remove(directory());
  // Now the cache directory exists, but a directory sits where the database file should be, so the
  // failure comes from opening the file.
  std::filesystem::create_directories(file());
  warnings.clear();
  EXPECT_FALSE(Open());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].find("the page cache " + file() + " cannot be used: "), 0u) << warnings[0];
}

// Permissions do not stop root, so there the test is skipped.
TEST_F(PageCacheTest, AReadOnlyFileOrDirectoryGivesNoCache) {
  Fill();
  chmod(file().c_str(), 0444);
  // Tries whether the mode has any effect on this user. If the file opens for writing all the
  // same, the mode is put back and the test skipped.
  if (std::FILE* written = std::fopen(file().c_str(), "r+")) {
    std::fclose(written);
    chmod(file().c_str(), 0644);
    GTEST_SKIP() << "permissions do not stop this user from writing";
  }
  const std::string warning = "the page cache " + file() +
                              " cannot be used: it cannot be written; the run goes on "
                              "without the cache";
  EXPECT_FALSE(Open());
  EXPECT_EQ(warnings, std::vector<std::string>{warning});
  chmod(file().c_str(), 0644);

  // The file itself is writable again here. The directory is not, and SQLite has to create its log
  // beside the database, so the outcome and the warning are the same.
  chmod(directory().c_str(), 0555);
  warnings.clear();
  EXPECT_FALSE(Open());
  EXPECT_EQ(warnings, std::vector<std::string>{warning});
  // Entries can be removed from the directory again only once it is writable.
  chmod(directory().c_str(), 0755);
}

TEST_F(PageCacheTest, TransactionsCommitOrLeaveNothing) {
  {
    const auto cache = Open();
    ASSERT_TRUE(cache);
    cache->Begin();
    cache->Store("http://host/kept", Page("kept"));
    cache->Commit();
    cache->Begin();
    cache->Store("http://host/dropped", Page("dropped"));
    // A transaction sees its own stores before they are committed. The scope then ends without
    // Commit, which must undo this one.
    EXPECT_TRUE(cache->Find("http://host/dropped"));
  }
  const auto cache = Open();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(cache->Find("http://host/kept"));
  EXPECT_FALSE(cache->Find("http://host/dropped"));
}

TEST_F(PageCacheTest, ARunKilledInATransactionLeavesAGoodFile) {
  {
    const auto cache = Open();
    ASSERT_TRUE(cache);
    cache->Store("http://host/kept", Page("kept"));
  }
  // The first cache is closed before the fork, because an SQLite connection must not be carried
  // into a child process; the child opens its own.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const auto cache = Open();
    cache->Begin();
    // More than SQLite holds in memory, so that uncommitted pages reach the log.
    for (int i = 0; i < 200; ++i) {
      cache->Store("http://host/lost" + std::to_string(i), Page(std::string(20000, 'x')));
    }
    // _exit runs no destructors, so the transaction is neither committed nor rolled back, as in a
    // killed run. The status tells the parent whether over 1000000 of the 4000000 bytes had
    // reached the log; otherwise there would be nothing to recover from.
    _exit(cache && std::filesystem::file_size(file() + "-wal") > 1'000'000 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const auto cache = Open();
  ASSERT_TRUE(cache);
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(cache->Find("http://host/kept"));
  EXPECT_FALSE(cache->Find("http://host/lost0"));
  EXPECT_EQ(QuickCheck(), "ok");
  cache->Store("http://host/after", Page("after"));
  EXPECT_TRUE(cache->Find("http://host/after"));
}

TEST_F(PageCacheTest, TwoRunsShareTheFile) {
  // Two caches, each opened on its own, play the part of two runs of the program.
  const auto writer = Open();
  const auto reader = Open();
  ASSERT_TRUE(writer && reader);
  writer->Store("http://host/old", Page("old"));
  writer->Begin();
  writer->Store("http://host/new", Page("new"));

  const auto start = std::chrono::steady_clock::now();
  // While the writer's transaction is open, the reader gets the last committed state: the old page
  // is there and the new one is not yet. The time limit shows that it did not wait for the commit.
  const auto old = reader->Find("http://host/old");
  EXPECT_FALSE(reader->Find("http://host/new"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
      << "a read waited for the other run's transaction";
  ASSERT_TRUE(old);
  EXPECT_EQ(old->body, "old");

  writer->Commit();
  EXPECT_TRUE(reader->Find("http://host/new"));
  reader->Store("http://host/other", Page("other"));
  EXPECT_TRUE(writer->Find("http://host/other"));
  EXPECT_TRUE(warnings.empty());
}

// A begun transaction holds the right to write even before its first store, so that what it
// read stays true until it commits.
TEST_F(PageCacheTest, AWriteThatWaitsTooLongStopsTheStoring) {
  const auto holder = Open();
  const auto waiter = Open();
  ASSERT_TRUE(holder && waiter);
  holder->Store("http://host/a", Page("a"));
  holder->Begin();
  EXPECT_FALSE(holder->Find("http://host/b"));

  const auto start = std::chrono::steady_clock::now();
  waiter->Store("http://host/c", Page("c"));
  const auto waited = std::chrono::steady_clock::now() - start;
  // The bounds lie loosely around the 3 seconds named in the warning, to allow for a slow machine.
  EXPECT_GE(waited, std::chrono::seconds(2));
  EXPECT_LT(waited, std::chrono::seconds(10));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "the page cache " + file() +
                             " stores no more pages: another run has been writing in it for "
                             "more than 3 seconds");

  holder->Store("http://host/b", Page("b"));
  holder->Commit();
  // The lock is free again, yet the waiter stores nothing more: having given up once, it skips
  // later writes without a further warning. Its reads go on working, as the find of b shows.
  waiter->Begin();
  waiter->Store("http://host/d", Page("d"));
  waiter->Commit();
  EXPECT_TRUE(waiter->Find("http://host/b"));
  EXPECT_FALSE(waiter->Find("http://host/d"));
  EXPECT_FALSE(holder->Find("http://host/c"));
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(PageCacheTest, AFileDamagedWhileOpenIsLeftAlone) {
  Fill();
  const auto cache = Open();
  ASSERT_TRUE(cache);
  // Leaves 8192 bytes of a file that held 150000 bytes of page bodies, while the cache still has
  // it open.
  std::filesystem::resize_file(file(), 2 * 4096);
  // A write of another run makes this one read the file again.
  Database(file(), SQLITE_OPEN_READWRITE).SetUserVersion(1);
  EXPECT_FALSE(cache->Find("http://host/49"));
  // After the failed read, stores and finds must do nothing instead of raising errors, and the one
  // warning must not be repeated.
  cache->Store("http://host/new", Page("new"));
  EXPECT_FALSE(cache->Find("http://host/1"));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].find("the page cache " + file() + " cannot be read any more: "), 0u)
      << warnings[0];
}

// Pages a, b and c of 103 bytes each (address and body), stored at 1000, 2000 and 3000; a read
// of a at 3500, in a transaction or not; the pruning at 4000.
TEST_F(PageCacheTest, PruneRemovesUnusedThenLeastRecentlyUsedPages) {
  // Age is applied first, then size. All three pages need 309 bytes; at 308 the least recently
  // used, b, goes and leaves 206, and at 205 c goes too. With a limit of 400 seconds even a is
  // removed, unused for 500.
  const struct {
    std::int64_t maxUnused;
    std::int64_t maxBytes;
    std::vector<const char*> kept;
    // The default lets the rows that read outside a transaction leave this value out.
    bool readInTransaction = false;
  } kCases[] = {
      {kDay, 1 << 20, {"a", "b", "c"}},
      {1500, 1 << 20, {"a", "c"}},  // b unused since 2000
      {1000, 1 << 20, {"a"}},       // c since 3000, to the second
      {400, 1 << 20, {}},
      {kDay, 309, {"a", "b", "c"}},
      {kDay, 308, {"a", "c"}},
      {kDay, 206, {"a", "c"}},
      {kDay, 205, {"a"}},
      {kDay, 0, {}},
      {1500, 103, {"a"}},
      {1500, 1 << 20, {"a", "c"}, true},
      {kDay, 205, {"a"}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.maxUnused) + " s, " + std::to_string(c.maxBytes) + " bytes" +
                 (c.readInTransaction ? ", read in a transaction" : ""));
    std::filesystem::remove_all(directory());
    {
      const auto cache = Open();
      ASSERT_TRUE(cache);
      for (const char* name : {"a", "b", "c"}) {
        // Gives 1000 for a, 2000 for b and 3000 for c.
        clock = 1000 * (name[0] - 'a' + 1);
        cache->Store("u/"s + name, Page(std::string(100, name[0])));
      }
      clock = 3500;
      if (c.readInTransaction) cache->Begin();
      // The read makes a, the first page stored, the most recently used one. Done in a
      // transaction, this new time of use has to be there after the commit as well.
      EXPECT_TRUE(cache->Find("u/a"));
      if (c.readInTransaction) cache->Commit();
      clock = 4000;
      cache->Prune(c.maxUnused, c.maxBytes);
    }
    // Opened anew, so the answer comes from the file and not from anything the first cache held.
    const auto cache = Open();
    std::vector<const char*> kept;
    for (const char* name : {"a", "b", "c"}) {
      if (cache->Find("u/"s + name)) kept.push_back(name);
    }
    EXPECT_EQ(kept, c.kept);
  }
  EXPECT_TRUE(warnings.empty());
}

TEST_F(PageCacheTest, PruneGivesTheSpaceBack) {
  {
    const auto cache = Open();
    ASSERT_TRUE(cache);
    cache->Begin();
    for (int i = 0; i < 100; ++i) {
      cache->Store("http://host/" + std::to_string(i), Page(std::string(50'000, 'x')));
    }
    cache->Commit();
  }
  const auto full = std::filesystem::file_size(file());
  // The bodies alone make 5000000 bytes, so the pages are in the database file itself and not in
  // the log.
  EXPECT_GT(full, 5'000'000u);
  {
    const auto cache = Open();
    // The clock has not moved, so only size counts: 20 bodies would fill the limit exactly, and
    // with their addresses at most 19 pages fit.
    cache->Prune(kDay, 1'000'000);
  }
  // Deleting rows alone would not do: SQLite keeps the freed pages in the file for later use
  // unless it is told to shrink it.
  EXPECT_LT(std::filesystem::file_size(file()), full / 4);
  EXPECT_EQ(QuickCheck(), "ok");
}

// The first variable is taken as it is, the other two get a subdirectory added. An empty value
// counts as not set, and with none of the three the result is empty.
TEST(PageCacheDirectoryTest, ComesFromTheEnvironment) {
  const struct {
    const char* cacheDir;
    const char* xdg;
    const char* home;
    const char* directory;
  } kCases[] = {
      {"/c", "/x", "/h", "/c"},
      {"", "/x", "/h", "/x/tvsched"},
      {nullptr, "/x", "/h", "/x/tvsched"},
      {nullptr, "", "/h", "/h/.cache/tvsched"},
      {nullptr, nullptr, "/h", "/h/.cache/tvsched"},
      {nullptr, nullptr, nullptr, ""},
  };
  const char* const kNames[] = {"TVSCHED_CACHE_DIR", "XDG_CACHE_HOME", "HOME"};
  // The values are copied because later setenv calls may invalidate what getenv returned. The
  // flags are kept apart from them to tell a variable set to nothing from one not set.
  std::string saved[3];
  bool set[3];
  for (int i = 0; i < 3; ++i) {
    const char* value = std::getenv(kNames[i]);
    set[i] = value;
    if (value) saved[i] = value;
  }
  for (const auto& c : kCases) {
    const char* values[] = {c.cacheDir, c.xdg, c.home};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(kNames[i], values[i], 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
    // EXPECT_EQ lets the loop go on after a mismatch, so the environment is still restored below.
    EXPECT_EQ(PageCache::DefaultDirectory(), c.directory);
  }
  for (int i = 0; i < 3; ++i) {
    if (set[i]) {
      setenv(kNames[i], saved[i].c_str(), 1);
    } else {
      unsetenv(kNames[i]);
    }
  }
}

}  // namespace
}  // namespace tvsched
