/*
 * Drives Database and Statement against real SQLite files in a temporary folder: values go in
 * through binds and come back through columns, the user version is read after a reopen, and
 * failures are caught as SqliteError. The TempDir is declared before any Database, so the
 * connection closes before the folder object is destroyed.
 */
#include "cache/sqlite_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace tvsched {
namespace {

using namespace std::string_literals;

TEST(SqliteHandleTest, ValuesComeBackAsTheyWereBound) {
  TempDir dir;
  Database db(dir.File("test.sqlite"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  db.Exec("CREATE TABLE t (text TEXT, blob BLOB NOT NULL, number INTEGER)");
  Statement insert(db, "INSERT INTO t VALUES (?1, ?2, ?3)");
  // The s suffix keeps the zero bytes of the second blob: as a plain C string it would end at the
  // first one and be empty.
  const struct {
    std::string text;
    std::string blob;
    std::int64_t number;
  } kRows[] = {
      {"", "", 0},
      {"Первый канал", "\x00\xff\x00"s, INT64_MIN},
      {"line\nend", std::string(100'000, '\x01'), INT64_MAX},
  };
  for (const auto& row : kRows) {
    insert.BindText(1, row.text).BindBlob(2, row.blob).BindInt64(3, row.number);
    EXPECT_FALSE(insert.Step());
    // SQLite refuses new binds on a statement that has been stepped until it is reset.
    insert.Reset();
  }
  EXPECT_EQ(db.Changes(), 1);
  // A default string_view has a null data pointer, which SQLite's own blob bind takes as NULL. The
  // NOT NULL column would then refuse the row, so this step passes if the blob goes in as empty.
  insert.BindText(1, std::string_view()).BindBlob(2, std::string_view()).BindInt64(3, 0);
  EXPECT_FALSE(insert.Step());
  Statement select(db, "SELECT text, blob, number, typeof(blob) FROM t ORDER BY rowid");
  for (const auto& row : kRows) {
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.ColumnText(0), row.text);
    EXPECT_EQ(select.ColumnBlob(1), row.blob);
    EXPECT_EQ(select.ColumnInt64(2), row.number);
    EXPECT_EQ(select.ColumnText(3), "blob");
  }
  ASSERT_TRUE(select.Step());
  EXPECT_EQ(select.ColumnBlob(1), "");
  EXPECT_EQ(select.ColumnText(3), "blob");
  EXPECT_FALSE(select.Step());
}

TEST(SqliteHandleTest, UserVersionStaysWithTheFile) {
  TempDir dir;
  const std::string path = dir.File("test.sqlite");
  {
    // The inner scope closes this connection, so the 42 read later comes from the file. A new
    // database starts at 0.
    Database db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    EXPECT_EQ(db.UserVersion(), 0);
    db.SetUserVersion(42);
  }
  Database db(path, SQLITE_OPEN_READWRITE);
  EXPECT_EQ(db.UserVersion(), 42);
}

TEST(SqliteHandleTest, FailuresCarrySqlitesCodeAndMessage) {
  TempDir dir;
  dir.Write("junk.sqlite", std::string(4096, 'j'));
  const struct {
    const char* name;
    void (*run)(const TempDir&);
    int code;
    const char* message;
  } kCases[] = {
      {"no such file",
       [](const TempDir& d) { Database(d.File("missing/x.sqlite"), SQLITE_OPEN_READWRITE); },
       SQLITE_CANTOPEN, "unable to open database file"},
      {"not a database",
       [](const TempDir& d) {
         // SQLite opens a file without reading its header, so the junk shows up at the first
         // query.
         Database(d.File("junk.sqlite"), SQLITE_OPEN_READWRITE).UserVersion();
       },
       SQLITE_NOTADB, "file is not a database"},
      {"bad statement",
       [](const TempDir& d) {
         Database db(d.File("a.sqlite"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
         Statement(db, "SELEKT 1");
       },
       SQLITE_ERROR, "near \"SELEKT\": syntax error"},
      {"constraint",
       [](const TempDir& d) {
         Database db(d.File("b.sqlite"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
         db.Exec("CREATE TABLE t (x NOT NULL)");
         // SQLite's extended code here is 1299; its low byte, 19, is SQLITE_CONSTRAINT, the
         // primary code compared below.
         Statement(db, "INSERT INTO t VALUES (NULL)").Step();
       },
       SQLITE_CONSTRAINT, "NOT NULL constraint failed: t.x"},
      {"bind out of range",
       [](const TempDir& d) {
         Database db(d.File("c.sqlite"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
         Statement(db, "SELECT ?1").BindInt64(2, 0);
       },
       SQLITE_RANGE, "column index out of range"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      c.run(dir);
      // Without this, a case that throws nothing would pass.
      ADD_FAILURE() << "no error";
    } catch (const SqliteError& error) {
      EXPECT_EQ(error.primaryCode(), c.code);
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace tvsched
