#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tvsched {

// A failed SQLite call: SQLite's message and its extended result code.
class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

  int code() const { return code_; }
  // SQLITE_BUSY, SQLITE_FULL, ... without the extended part.
  int primaryCode() const { return code_ & 0xff; }

 private:
  int code_;
};

// One connection to a database file. Every call that fails throws SqliteError.
class Database {
 public:
  // `flags` are sqlite3_open_v2's: SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE and so on.
  Database(const std::string& path, int flags);

  void Exec(const std::string& sql);
  // Ends the open transaction, if any, discarding its changes; a failure is ignored.
  void Rollback() noexcept;
  void SetBusyTimeout(std::chrono::milliseconds timeout);
  int UserVersion();
  void SetUserVersion(int version);
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t Changes() const;
  // True between BEGIN and COMMIT or ROLLBACK, also when SQLite ended the transaction itself.
  bool InTransaction() const;

  sqlite3* get() const { return db_.get(); }

 private:
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Close> db_;
};

// One prepared statement of a Database, which must outlive it. Bound text and blobs are copied.
class Statement {
 public:
  Statement(const Database& db, std::string_view sql);

  Statement& BindText(int index, std::string_view text);
  Statement& BindBlob(int index, std::string_view bytes);
  Statement& BindInt64(int index, std::int64_t value);

  // True when a row is ready for the Column calls, false when the statement is done.
  bool Step();

  // Columns count from 0, parameters from 1.
  std::string ColumnText(int index) const;
  std::string ColumnBlob(int index) const;
  std::int64_t ColumnInt64(int index) const;

  // Makes the statement ready to run again and clears its parameters.
  void Reset();

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  void Check(int rc) const;

  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

}  // namespace tvsched
