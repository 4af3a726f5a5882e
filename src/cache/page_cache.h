#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cache/sqlite_handle.h"
#include "page/stored_page.h"

namespace tvsched {

// Pages kept between runs in DIR/pages.sqlite. Several runs may use one file at once; one
// PageCache is for one thread. No call throws: a cache that fails gives one warning and then does
// less (see Store), so that a run goes on as if there were no cache.
class PageCache {
 public:
  using Warn = std::function<void(const std::string&)>;
  using Clock = std::function<std::int64_t()>;

  // TVSCHED_CACHE_DIR, else $XDG_CACHE_HOME/tvsched, else $HOME/.cache/tvsched; empty when none
  // of them is set.
  static std::string DefaultDirectory();

  // Opens or makes the cache in `directory`, making the directory too. A file that is damaged or
  // of a newer layout is kept as pages.sqlite.broken and a new one is made, with a warning.
  // Without a cache (the directory cannot be made or written, the file cannot be opened) the
  // result is null, after one warning.
  static std::unique_ptr<PageCache> Open(
      const std::string& directory, Warn warn,
      Clock now = [] { return static_cast<std::int64_t>(std::time(nullptr)); });

  // Another connection to the cache that Open made at `path`, for reading alone: it neither
  // checks nor changes the file, and its Find marks nothing as used (see MarkUsed). Null when
  // the file cannot be opened.
  static std::unique_ptr<PageCache> OpenReader(
      const std::string& path,
      Clock now = [] { return static_cast<std::int64_t>(std::time(nullptr)); });

  // Rolls back a transaction that was begun and not committed, else writes the uses that Find
  // saw since the last write.
  ~PageCache();
  PageCache(const PageCache&) = delete;
  PageCache& operator=(const PageCache&) = delete;

  // The page stored for `url`, marked as used now; whether it is fresh is FreshEnough's to tell.
  std::optional<StoredPage> Find(const std::string& url);
  // Marks the page stored for `url` as used now, as Find does.
  void MarkUsed(const std::string& url);
  // False once a read has failed: Find finds nothing more.
  bool CanRead() const { return reading_; }

  // Stores the page for `url`, in place of one stored before, as stored at `page.storedAt`, or
  // now by the clock when that is 0 (a page stored again with what was made of it keeps its
  // age). After the first write that fails (disk full, read-only file,
  // another run writing for longer than a few seconds) the cache warns once and stores nothing
  // more; Find goes on working.
  void Store(const std::string& url, const StoredPage& page);

  // Everything stored between Begin and Commit reaches the file at once or not at all. While a
  // transaction is open, other runs read the file as it was and wait to write.
  void Begin();
  void Commit();

  // Removes the pages last used `maxUnusedSeconds` or more ago, then the least recently used
  // ones until the pages take at most `maxBytes`.
  void Prune(std::int64_t maxUnusedSeconds, std::int64_t maxBytes);

  // Whether `page` was stored less than `days` days ago.
  bool FreshEnough(const StoredPage& page, int days) const;

  const std::string& path() const { return path_; }

 private:
  PageCache(Database db, std::string path, Warn warn, Clock now);

  void Use(const std::string& url, std::int64_t when);
  void ApplyTouches();
  // Runs `write` in the open transaction, else in one of its own.
  void InWriteTransaction(const std::function<void()>& write);
  // Runs `write` unless storing has stopped; stops storing when it fails.
  void Write(const std::function<void()>& write);
  // Stops storing, rolls back, and warns if nothing was said before.
  void Fail(const SqliteError& error, const char* what);

  // A statement made once and kept, reset after each use so that it holds no read open.
  Statement& Prepared(std::optional<Statement>& statement, const char* sql);

  Database db_;
  std::optional<Statement> find_, store_, use_;  // after db_: finalized before it closes
  std::string path_;
  Warn warn_;
  Clock now_;
  bool reading_ = true;
  bool storing_ = true;
  bool warned_ = false;
  // Uses seen outside a transaction, written with the next write: a read must not wait for
  // another run that is writing.
  std::map<std::string, std::int64_t> touches_;
};

}  // namespace tvsched
