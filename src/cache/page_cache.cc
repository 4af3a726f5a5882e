/*
 * Keeps fetched pages in an SQLite file between runs, and gives up caching rather than the run
 * when the file fails. Open brings the file to the current layout, or moves an unusable one aside
 * and starts anew. Finding a page notes its use in memory, and the notes are written with the next
 * write transaction or at destruction. Storing and pruning pass through Write, which turns an
 * SQLite error into a single warning and ends storing, while InWriteTransaction joins a
 * transaction that Begin has opened or makes its own.
 */
#include "cache/page_cache.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "util/environment.h"

namespace tvsched {

namespace {

namespace fs = std::filesystem;

// Kept in the file as its user version. Raising it needs a matching step in Migrate; files with a
// higher number are not used.
constexpr int kLayoutVersion = 2;
// Another run may be writing; waiting longer would hold this run up more than the cache saves.
constexpr std::chrono::seconds kBusyTimeout(3);
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
constexpr const char* kWithoutCache = "; the run goes on without the cache";

// Open moves both kDamaged and kNewer files aside; they differ only in the words of the warning.
enum class FileState { kReady, kDamaged, kNewer };

// Resets a statement on every way out of a scope, exceptions included. The prepared statements
// live on between calls, and one left unreset would refuse new bindings and could hold its read
// open.
struct ResetAfterUse {
  Statement& statement;
  ~ResetAfterUse() { statement.Reset(); }
};

// Takes the write lock before reading the version, so two runs cannot both migrate. SQLite's table
// changes belong to the transaction, so a failure halfway leaves the old layout whole.
void Migrate(Database& db) {
  db.Exec("BEGIN IMMEDIATE");
  try {
    // Another run may have done it while this one waited.
    // A page's last use is a row of its own: a run marks every page it uses, and rewriting the
    // page's row (its body) for that would write the whole cache again.
    constexpr const char* kTables =
        "CREATE TABLE pages ("
        "  url TEXT PRIMARY KEY NOT NULL,"
        "  body BLOB NOT NULL,"
        "  content_type TEXT NOT NULL,"
        "  etag TEXT NOT NULL,"
        "  last_modified TEXT NOT NULL,"
        "  context TEXT NOT NULL,"
        "  stored_at INTEGER NOT NULL,"
        "  records BLOB NOT NULL);"
        "CREATE TABLE page_uses ("
        "  url TEXT PRIMARY KEY NOT NULL,"
        "  last_used INTEGER NOT NULL) WITHOUT ROWID;"
        "CREATE INDEX page_uses_by_time ON page_uses (last_used);";
    const int version = db.UserVersion();
    if (version < 1) {
      db.Exec(std::string("DROP TABLE IF EXISTS pages;") + kTables);
    } else if (version < 2) {
      // The pages stay, without records as yet.
      db.Exec(std::string("ALTER TABLE pages RENAME TO pages_1;"
                          "DROP INDEX IF EXISTS pages_by_use;") +
              kTables +
              "INSERT INTO pages SELECT url, body, content_type, etag, last_modified, context,"
              "  stored_at, x'' FROM pages_1;"
              "INSERT INTO page_uses SELECT url, last_used FROM pages_1;"
              "DROP TABLE pages_1;");
    }
    // Set in the same transaction as the tables, so the number and the layout change together.
    if (version < kLayoutVersion) db.SetUserVersion(kLayoutVersion);
    db.Exec("COMMIT");
  } catch (const SqliteError&) {
    db.Rollback();
    throw;
  }
}

// Makes `db` ready for use. Throws SqliteError when the file cannot be used for another reason
// than its content.
FileState Prepare(Database& db) {
  try {
    // Comes first so that the statements below already wait for another run's lock.
    db.SetBusyTimeout(kBusyTimeout);
    const int version = db.UserVersion();
    {
      Statement check(db, "PRAGMA quick_check(1)");
      if (!check.Step() || check.ColumnText(0) != "ok") return FileState::kDamaged;
    }
    // Tested before anything is written, so a newer file is left as it was.
    if (version > kLayoutVersion) return FileState::kNewer;
    // Only takes effect on a new file, before its first table: lets Prune give space back.
    db.Exec("PRAGMA auto_vacuum = INCREMENTAL");
    // With a write-ahead log, other runs can read while one writes.
    db.Exec("PRAGMA journal_mode = WAL");
    // In WAL mode this skips the sync at each commit: a power loss may cost the last commits but
    // does not corrupt the file.
    db.Exec("PRAGMA synchronous = NORMAL");
    if (version < kLayoutVersion) Migrate(db);
    return FileState::kReady;
  } catch (const SqliteError& error) {
    // Only these two speak of the content. Errors such as a lock or a full disk go on to the
    // caller, so a good file is not moved aside for them.
    if (error.primaryCode() == SQLITE_NOTADB || error.primaryCode() == SQLITE_CORRUPT) {
      return FileState::kDamaged;
    }
    throw;
  }
}

// Renames `file` to FILE.broken, replacing an older one, and its write-ahead log with it.
std::error_code MoveAside(const std::string& file) {
  const std::string broken = file + ".broken";
  std::error_code error;
  // Leftovers of an older broken file must go, or its log would sit beside a database it does not
  // belong to.
  for (const char* sidecar : {"-wal", "-shm"}) fs::remove(broken + sidecar, error);
  fs::rename(file, broken, error);
  if (error) return error;
  std::error_code ignored;
  // The log may hold commits that are not in the main file yet, so it moves along. The -shm file
  // is only an index that SQLite rebuilds, and neither may stay beside the new database.
  if (fs::exists(file + "-wal", ignored)) fs::rename(file + "-wal", broken + "-wal", ignored);
  fs::remove(file + "-shm", ignored);
  return {};
}

// What went wrong, in the words of a warning.
std::string Reason(const SqliteError& error) {
  switch (error.primaryCode()) {
    case SQLITE_FULL:
      return "the disk is full";
    case SQLITE_READONLY:
      return "it cannot be written";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "another run has been writing in it for more than " +
             std::to_string(kBusyTimeout.count()) + " seconds";
    default:
      return error.what();
  }
}

}  // namespace

// An empty variable counts as not set and the next one is tried. With none of them the result is
// empty, which Open answers with a warning.
std::string PageCache::DefaultDirectory() {
  if (std::string directory = EnvironmentValue("TVSCHED_CACHE_DIR"); !directory.empty()) {
    return directory;
  }
  if (std::string base = EnvironmentValue("XDG_CACHE_HOME"); !base.empty()) {
    return (fs::path(base) / "tvsched").string();
  }
  if (std::string home = EnvironmentValue("HOME"); !home.empty()) {
    return (fs::path(home) / ".cache" / "tvsched").string();
  }
  return {};
}

// A null result means the run has no cache. Every path that ends without the existing file in use
// calls `warn` once, including the one that makes a new file.
std::unique_ptr<PageCache> PageCache::Open(const std::string& directory, Warn warn, Clock now) {
  if (directory.empty()) {
    warn(std::string("the page cache has no directory: HOME is not set") + kWithoutCache);
    return nullptr;
  }
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) {
    warn("the page cache directory " + directory + " cannot be made: " + error.message() +
         kWithoutCache);
    return nullptr;
  }
  const std::string path = (fs::path(directory) / "pages.sqlite").string();
  try {
    std::optional<Database> db(std::in_place, path, kOpenFlags);
    const FileState state = Prepare(*db);
    if (state == FileState::kReady) {
      return std::unique_ptr<PageCache>(
          new PageCache(std::move(*db), path, std::move(warn), std::move(now)));
    }
    // Closes the connection first, since a database file must not be renamed while it is open.
    db.reset();
    const std::string what =
        state == FileState::kDamaged ? "was damaged" : "has a newer layout than this program knows";
    if (const std::error_code moveError = MoveAside(path)) {
      warn("the page cache " + path + " " + what +
           " and cannot be moved aside: " + moveError.message() + kWithoutCache);
      return nullptr;
    }
    db.emplace(path, kOpenFlags);
    if (Prepare(*db) != FileState::kReady) {
      warn("the page cache " + path + " " + what + " and a new one cannot be made" + kWithoutCache);
      return nullptr;
    }
    warn("the page cache " + path + " " + what + "; it is kept as " + path +
         ".broken and a new one is made");
    return std::unique_ptr<PageCache>(
        new PageCache(std::move(*db), path, std::move(warn), std::move(now)));
  } catch (const SqliteError& sqliteError) {
    warn("the page cache " + path + " cannot be used: " + Reason(sqliteError) + kWithoutCache);
    return nullptr;
  }
}

// Without the create flag a missing file gives null instead of an empty cache. The layout is
// neither checked nor migrated, and with `storing_` off, finds leave no marks of use.
std::unique_ptr<PageCache> PageCache::OpenReader(const std::string& path, Clock now) {
  try {
    Database db(path, SQLITE_OPEN_READWRITE);
    db.SetBusyTimeout(kBusyTimeout);
    std::unique_ptr<PageCache> reader(new PageCache(
        std::move(db), path, [](const std::string&) {}, std::move(now)));
    reader->storing_ = false;
    return reader;
  } catch (const SqliteError&) {
    return nullptr;
  }
}

PageCache::PageCache(Database db, std::string path, Warn warn, Clock now)
    : db_(std::move(db)), path_(std::move(path)), warn_(std::move(warn)), now_(std::move(now)) {}

// A transaction still open here was never committed, so its pages are dropped; otherwise the noted
// uses are saved. Errors are swallowed because an exception leaving a destructor would end the
// program.
PageCache::~PageCache() {
  try {
    if (db_.InTransaction()) {
      db_.Rollback();
    } else if (storing_ && !touches_.empty()) {
      InWriteTransaction([this] { ApplyTouches(); });
    }
  } catch (const SqliteError&) {
  }
}

std::optional<StoredPage> PageCache::Find(const std::string& url) {
  // Only a failed read clears `reading_`; after a failed write, stored pages can still be found.
  if (!reading_) return std::nullopt;
  StoredPage page;
  try {
    Statement& select = Prepared(find_,
                                 "SELECT body, content_type, etag, last_modified, context, "
                                 "stored_at, records FROM pages WHERE url = ?1");
    const ResetAfterUse done{select};
    select.BindText(1, url);
    if (!select.Step()) return std::nullopt;
    page.body = select.ColumnBlob(0);
    page.contentType = select.ColumnText(1);
    page.etag = select.ColumnText(2);
    page.lastModified = select.ColumnText(3);
    page.context = select.ColumnText(4);
    page.storedAt = select.ColumnInt64(5);
    page.records = select.ColumnBlob(6);
  } catch (const SqliteError& error) {
    reading_ = false;
    Fail(error, "cannot be read any more");
    return std::nullopt;
  }
  MarkUsed(url);
  return page;
}

// Outside a transaction the time only goes into memory, so a find needs no write lock; a later use
// of the same address replaces the earlier time.
void PageCache::MarkUsed(const std::string& url) {
  const std::int64_t when = now_();
  if (db_.InTransaction()) {
    Write([&] { Use(url, when); });
  } else if (storing_) {
    touches_[url] = when;
  }
}

void PageCache::Store(const std::string& url, const StoredPage& page) {
  Write([&] {
    InWriteTransaction([&] {
      // Before this page's own Use, or an older note for the same address would overwrite the
      // newer time.
      ApplyTouches();
      const std::int64_t when = now_();
      Statement& insert = Prepared(store_,
                                   "INSERT OR REPLACE INTO pages (url, body, content_type, etag, "
                                   "last_modified, context, stored_at, records) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
      const ResetAfterUse done{insert};
      // A `storedAt` of 0 is replaced by the present time. Any other value is kept, so storing a
      // page again, say with records added, does not make it look younger.
      insert.BindText(1, url)
          .BindBlob(2, page.body)
          .BindText(3, page.contentType)
          .BindText(4, page.etag)
          .BindText(5, page.lastModified)
          .BindText(6, page.context)
          .BindInt64(7, page.storedAt != 0 ? page.storedAt : when)
          .BindBlob(8, page.records);
      insert.Step();
      Use(url, when);
    });
  });
}

// Opens a transaction that later Store calls join; a second Begin before Commit does nothing.
void PageCache::Begin() {
  Write([&] {
    if (db_.InTransaction()) return;
    db_.Exec("BEGIN IMMEDIATE");
    ApplyTouches();
  });
}

// If a Store failed since Begin, Fail has already rolled everything back and this does nothing:
// the group's earlier pages are lost too.
void PageCache::Commit() {
  Write([&] {
    if (db_.InTransaction()) db_.Exec("COMMIT");
  });
}

// Removes pages by age first, then by total size, and gives file space back only after both are
// committed.
void PageCache::Prune(std::int64_t maxUnusedSeconds, std::int64_t maxBytes) {
  std::int64_t removed = 0;
  Write([&] {
    InWriteTransaction([&] {
      // Pages found earlier in this run must count as used before any are judged.
      ApplyTouches();
      // With now at 1,000,000 and a limit of 604,800 seconds, pages last used at 395,200 or before
      // go.
      const std::int64_t unusedSince = now_() - maxUnusedSeconds;
      Statement unused(db_,
                       "DELETE FROM pages WHERE url IN "
                       "  (SELECT url FROM page_uses WHERE last_used <= ?1)");
      unused.BindInt64(1, unusedSince);
      unused.Step();
      removed += db_.Changes();
      // Must follow the deletion of the pages, which looks up their addresses in these rows.
      Statement unusedUses(db_, "DELETE FROM page_uses WHERE last_used <= ?1");
      unusedUses.BindInt64(1, unusedSince);
      unusedUses.Step();
      // The pages take less than the file's pages in use: a file within the bound needs no count.
      {
        Statement used(db_,
                       "SELECT (page_count - freelist_count) * page_size "
                       "FROM pragma_page_count, pragma_freelist_count, pragma_page_size");
        // Returns from the inner function only, so the removals by age above are still committed.
        if (!used.Step() || used.ColumnInt64(0) <= maxBytes) return;
      }
      // Adds up sizes from the most recently used page on and deletes those whose running total
      // passes the bound. With a bound of 100 and sizes 60, 30 and 20, the totals are 60, 90 and
      // 110, so only the third goes. A page without a use row ranks as the oldest.
      Statement overSize(db_,
                         "DELETE FROM pages WHERE rowid IN ("
                         "  SELECT rowid FROM ("
                         "    SELECT pages.rowid AS rowid, sum(length(pages.url) + length(body)"
                         "        + length(content_type) + length(etag) + length(last_modified)"
                         "        + length(context) + length(records))"
                         "      OVER (ORDER BY coalesce(last_used, 0) DESC, pages.rowid DESC"
                         "            ROWS UNBOUNDED PRECEDING) AS kept"
                         "    FROM pages LEFT JOIN page_uses ON page_uses.url = pages.url)"
                         "  WHERE kept > ?1)");
      overSize.BindInt64(1, maxBytes);
      overSize.Step();
      removed += db_.Changes();
      db_.Exec("DELETE FROM page_uses WHERE url NOT IN (SELECT url FROM pages)");
    });
  });
  if (removed == 0) return;
  Write([&] {
    bool muchFree = false;
    {
      // Shrinks the file only when at least a quarter of it is free: 25 free pages of 100 are
      // enough, 24 are not. Fewer stay in the file for SQLite to reuse.
      Statement space(db_,
                      "SELECT freelist_count * 4 >= page_count "
                      "FROM pragma_freelist_count, pragma_page_count");
      muchFree = space.Step() && space.ColumnInt64(0) != 0;
    }
    if (muchFree) db_.Exec("PRAGMA incremental_vacuum");
  });
}

// Seven days are 604,800 seconds: an age of 604,799 is fresh, 604,800 is not. A page from the
// future, as after the clock was set back, is not fresh either. The cast comes before the
// multiplication so that many days do not overflow an int.
bool PageCache::FreshEnough(const StoredPage& page, int days) const {
  const std::int64_t age = now_() - page.storedAt;
  return age >= 0 && age < static_cast<std::int64_t>(days) * 24 * 60 * 60;
}

// Opens no transaction itself; its callers run it inside one.
void PageCache::Use(const std::string& url, std::int64_t when) {
  Statement& update =
      Prepared(use_, "INSERT OR REPLACE INTO page_uses (url, last_used) VALUES (?1, ?2)");
  const ResetAfterUse done{update};
  update.BindText(1, url).BindInt64(2, when);
  update.Step();
}

// `sql` matters only on the first call, so each optional must always be passed with the same
// query.
Statement& PageCache::Prepared(std::optional<Statement>& statement, const char* sql) {
  if (!statement) statement.emplace(db_, sql);
  return *statement;
}

// The notes are cleared before the commit; should that fail under Write, Fail would discard them
// anyway.
void PageCache::ApplyTouches() {
  for (const auto& [url, when] : touches_) Use(url, when);
  touches_.clear();
}

// Inside an open transaction the work just joins it, and commit or rollback stays with whoever
// opened it. BEGIN IMMEDIATE does the waiting for the lock before any work is done.
void PageCache::InWriteTransaction(const std::function<void()>& write) {
  if (db_.InTransaction()) return write();
  db_.Exec("BEGIN IMMEDIATE");
  try {
    write();
    db_.Exec("COMMIT");
  } catch (const SqliteError&) {
    db_.Rollback();
    throw;
  }
}

// SQLite errors stop here, so callers are not told that a page was not stored.
void PageCache::Write(const std::function<void()>& write) {
  if (!storing_) return;
  try {
    write();
  } catch (const SqliteError& error) {
    Fail(error, "stores no more pages");
  }
}

// Ends storing for the rest of this object's life, after a failed read as well, and rolls back any
// open transaction. Only the first failure is reported.
void PageCache::Fail(const SqliteError& error, const char* what) {
  storing_ = false;
  touches_.clear();
  db_.Rollback();
  if (std::exchange(warned_, true)) return;
  warn_("the page cache " + path_ + " " + what + ": " + Reason(error));
}

}  // namespace tvsched
