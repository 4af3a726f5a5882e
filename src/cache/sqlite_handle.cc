/*
 * Wraps SQLite's C calls in objects that release their handles themselves and turn a failing
 * result code into a SqliteError. A Statement is compiled on a Database, has its parameters bound,
 * is stepped for rows, and is reset before it is bound again. Result codes end in Throw, directly
 * or through Check, apart from those of Rollback and Reset, which are ignored.
 */
#include "cache/sqlite_handle.h"

#include <climits>

namespace tvsched {

namespace {

[[noreturn]] void Throw(sqlite3* db, int rc) {
  // The connection's own code is preferred, as it can tell more than rc; rc serves when there is
  // no connection or it holds no error.
  const int code =
      db && sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : rc;
  throw SqliteError(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// sqlite3_bind_* treat a null pointer as NULL, also for an empty text.
const char* NonNull(std::string_view bytes) { return bytes.empty() ? "" : bytes.data(); }

std::string Bytes(const void* data, int size) {
  if (!data || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

Database::Database(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  // Owned before the test, because a failed open can still give a handle, which has the message
  // and needs closing.
  db_.reset(db);
  if (rc != SQLITE_OK) Throw(db, rc);
  sqlite3_extended_result_codes(db, 1);
}

void Database::Exec(const std::string& sql) {
  const int rc = sqlite3_exec(get(), sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Throw(get(), rc);
}

void Database::Rollback() noexcept {
  // SQLite may have ended the transaction itself after an error; a ROLLBACK would then only fail.
  if (InTransaction()) sqlite3_exec(get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::SetBusyTimeout(std::chrono::milliseconds timeout) {
  const auto ms = timeout.count() > INT_MAX ? INT_MAX : static_cast<int>(timeout.count());
  const int rc = sqlite3_busy_timeout(get(), ms);
  if (rc != SQLITE_OK) Throw(get(), rc);
}

// A file in which no version was ever set gives 0.
int Database::UserVersion() {
  Statement statement(*this, "PRAGMA user_version");
  statement.Step();
  return static_cast<int>(statement.ColumnInt64(0));
}

void Database::SetUserVersion(int version) {
  Exec("PRAGMA user_version = " + std::to_string(version));
}

std::int64_t Database::Changes() const { return sqlite3_changes64(get()); }

bool Database::InTransaction() const { return sqlite3_get_autocommit(get()) == 0; }

Statement::Statement(const Database& db, std::string_view sql) : db_(db.get()) {
  sqlite3_stmt* statement = nullptr;
  const int rc =
      sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  statement_.reset(statement);
  Check(rc);
}

Statement& Statement::BindText(int index, std::string_view text) {
  Check(sqlite3_bind_text64(statement_.get(), index, NonNull(text), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  Check(
      sqlite3_bind_blob64(statement_.get(), index, NonNull(bytes), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::BindInt64(int index, std::int64_t value) {
  Check(sqlite3_bind_int64(statement_.get(), index, value));
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(statement_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Throw(db_, rc);
}

std::string Statement::ColumnText(int index) const {
  const unsigned char* text = sqlite3_column_text(statement_.get(), index);
  // The size is asked for after the text, since fetching a value as text may convert it and change
  // its size.
  return Bytes(text, sqlite3_column_bytes(statement_.get(), index));
}

std::string Statement::ColumnBlob(int index) const {
  const void* blob = sqlite3_column_blob(statement_.get(), index);
  return Bytes(blob, sqlite3_column_bytes(statement_.get(), index));
}

std::int64_t Statement::ColumnInt64(int index) const {
  return sqlite3_column_int64(statement_.get(), index);
}

void Statement::Reset() {
  // Returns the error of the last Step again, which was already thrown, so the result is ignored.
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
}

void Statement::Check(int rc) const {
  if (rc != SQLITE_OK) Throw(db_, rc);
}

}  // namespace tvsched
