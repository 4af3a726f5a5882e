/*
 * Checks where output may be written, how it gets there, and how one run keeps others out of its
 * folder. CheckOutput only judges a path, under the Own or the Named rule, while WriteOutput
 * writes a finished text or one that a maker hands over piece by piece. Both report through a
 * Status, which Why turns into text for comparison. FolderLock is tested on its own: it holds a
 * folder by means of a file in it and refuses when something else stands in that file's place.
 * Real FIFOs, sockets, links and devices are used, so the expected reasons include the system's
 * own messages.
 */
#include "config/output_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "config/folder_lock.h"
#include "support/temp_dir.h"

namespace tvsched {
namespace {

// The reason a check or a write gives, empty when it succeeds.
std::string Why(const Status& status) { return status ? "" : status.error(); }

// What stands at a path decides whether it can be written, and how.
TEST(OutputPathTest, EachKindOfFileByRule) {
  TempDir dir;
  dir.Write("file", "x");
  std::filesystem::create_directory(dir.File("folder"));
  std::filesystem::create_symlink(dir.File("file"), dir.File("link"));
  std::filesystem::create_symlink(dir.File("folder/new"), dir.File("dangling"));
  std::filesystem::create_symlink(dir.File("nofolder/new"), dir.File("nowhere"));
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  const int unixSocket = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.File("socket");
  // The address was zeroed and the copy stops one byte short of the array, so the path always ends
  // in a null byte.
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(unixSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const std::string notWritable = "not a regular file, a FIFO or a character device";
  // Own looks at the name itself and Named at what it leads to. So "nowhere", a link into a folder
  // that does not exist, is fine for Own, which puts a file in the link's place, but not for
  // Named, which would have to create the target.
  const struct {
    std::string path;
    std::string own;    // CheckOutput under OutputRule::Own
    std::string named;  // and under OutputRule::Named
  } kCases[] = {
      {"file", "", ""},
      {"missing", "", ""},
      {"link", "", ""},      // Own replaces the link, Named its target
      {"dangling", "", ""},  // Named makes the target
      {"nowhere", "", "the folder " + dir.File("nofolder") + " does not exist"},
      {"folder", "Is a directory", "Is a directory"},
      {"fifo", "not a regular file", ""},
      {"socket", "not a regular file", notWritable},
      {"nofolder/x", "the folder " + dir.File("nofolder") + " does not exist",
       "the folder " + dir.File("nofolder") + " does not exist"},
      {"file/x", "Not a directory", "Not a directory"},
  };
  // All the checks run before the first write, because the writes below change what stands at
  // these paths: "dangling" gets a target.
  for (const auto& c : kCases) {
    EXPECT_EQ(Why(CheckOutput(dir.File(c.path), OutputRule::Own)), c.own) << c.path;
    EXPECT_EQ(Why(CheckOutput(dir.File(c.path), OutputRule::Named)), c.named) << c.path;
  }
  EXPECT_EQ(Why(CheckOutput("/dev/null", OutputRule::Named)), "");
  EXPECT_EQ(Why(CheckOutput("/dev/null", OutputRule::Own)), "not a regular file");

  EXPECT_EQ(Why(WriteOutput(dir.File("link"), "through the link")), "");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link")));
  EXPECT_EQ(dir.Read("file"), "through the link");
  EXPECT_EQ(Why(WriteOutput(dir.File("dangling"), "made")), "");
  EXPECT_EQ(dir.Read("folder/new"), "made");
  CancelSignal cancelled;
  // The cancel is requested before the write starts. Nobody reads this FIFO, so without it the
  // write would wait forever.
  cancelled.Request();
  EXPECT_EQ(Why(WriteOutput(dir.File("fifo"), "nobody reads", &cancelled)), "canceled");
  EXPECT_EQ(Why(WriteOutput(dir.File("socket"), "no")), notWritable);
  EXPECT_EQ(Why(WriteOutput("/dev/null", "gone")), "");
  close(unixSocket);
}

TEST(OutputPathTest, AFifoIsWaitedForUntilItsReaderComesOrACancel) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // A reader that comes late gets the whole document, however much more a pipe holds at once.
  const std::string document(1 << 20, 'g');
  std::string got;
  std::thread reader([&] {
    // The delay lets the write begin while the FIFO has no reader yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    got = dir.Read("fifo");
  });
  CancelSignal cancel;
  EXPECT_EQ(Why(WriteOutput(dir.File("fifo"), document, &cancel)), "");
  // `got` is filled by the other thread and may be read only after the join.
  reader.join();
  EXPECT_EQ(got, document);

  // A reader that never comes, and one that stops reading: a cancel ends the wait.
  for (const bool reads : {false, true}) {
    SCOPED_TRACE(reads);
    CancelSignal later;
    // O_NONBLOCK lets this open return at once although there is no writer. The descriptor is
    // never read from, so the pipe fills up and the write stalls with a reader present.
    const int held = reads ? open(dir.File("fifo").c_str(), O_RDONLY | O_NONBLOCK) : -1;
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      later.Request();
    });
    EXPECT_EQ(Why(WriteOutput(dir.File("fifo"), document, &later)), "canceled");
    canceller.join();
    if (held >= 0) close(held);
  }
}

// A document written as it is made replaces the file only when it was made whole; otherwise
// the old file stays and no temporary file is left beside it.
TEST(OutputPathTest, ADocumentMadeInPiecesReplacesTheFileOnlyWhenWhole) {
  // A null `reason` marks the case where the maker's exception must pass through WriteOutput to
  // the caller. A maker that returns false without a system error is reported as "Input/output
  // error".
  const struct {
    const char* name;
    bool refuse;  // the maker gives up after its first piece
    bool fail;    // it throws after its first piece
    const char* reason;
    const char* left;
  } kCases[] = {
      {"whole", false, false, "", "one two"},
      {"given up", true, false, "Input/output error", "old"},
      {"thrown", false, true, nullptr, "old"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("guide.xml", "old");
    // The maker passes on a false from the sink by stopping, and its own result says whether the
    // document is whole.
    const MakeDocument make = [&](const ByteSink& sink) {
      if (!sink("one")) return false;
      if (c.fail) throw std::runtime_error("no memory");
      return !c.refuse && sink(" two");
    };
    if (c.reason) {
      EXPECT_EQ(Why(WriteOutput(dir.File("guide.xml"), make)), c.reason);
    } else {
      EXPECT_THROW(WriteOutput(dir.File("guide.xml"), make), std::runtime_error);
    }
    EXPECT_EQ(dir.Read("guide.xml"), c.left);
    // Only guide.xml itself may be left, so a count of 2 would mean a forgotten temporary file.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File(""))) {
      files += entry.is_regular_file() ? 1u : 0u;
    }
    EXPECT_EQ(files, 1u);
  }
  // A device that takes no more says so, however far the document came.
  EXPECT_EQ(
      Why(WriteOutput("/dev/full", [](const ByteSink& sink) { return sink("x") && sink("y"); })),
      "No space left on device");
}

TEST(FolderLockTest, OneRunAtATimeAndTheFileGoesWithTheLock) {
  TempDir dir;
  auto first = FolderLock::Take(dir.File(""));
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(dir.Read(".tvsched.lock"), std::to_string(getpid()) + "\n");
  // The second attempt comes from the same process, which is why the message names this process
  // id. The lock must therefore also conflict within one process, which POSIX record locks do not.
  const auto busy = FolderLock::Take(dir.File(""));
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error(), "another tvsched (process " + std::to_string(getpid()) +
                              ") is working in " + dir.File("") + "; this run touches nothing");
  // Giving up the lock removes its file, and the folder can be taken again at once.
  first->reset();
  EXPECT_FALSE(dir.Exists(".tvsched.lock"));
  EXPECT_TRUE(FolderLock::Take(dir.File("")));

  const auto missing = FolderLock::Take(dir.File("missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "cannot lock " + dir.File("missing") + ": " + dir.File("missing") +
                                 "/.tvsched.lock cannot be made (No such file or directory) "
                                 "(this run touches nothing)");
}

TEST(FolderLockTest, WhatStandsInTheLocksPlaceIsNeverTakenNorWritten) {
  // Opening or writing carelessly would do harm in these cases: through the symbolic or hard link
  // the process id would overwrite "victim", and the link to nothing would create "none". Each
  // must be refused with its own wording.
  const struct {
    const char* name;
    std::function<void(const TempDir&)> plant;
    const char* what;
  } kCases[] = {
      {"a directory", [](const TempDir& d) { mkdir(d.File(".tvsched.lock").c_str(), 0755); },
       "is a directory"},
      {"a link to a file",
       [](const TempDir& d) {
         // A failed ASSERT returns only from this lambda; the test goes on and then fails at the
         // check that the lock was refused.
         ASSERT_EQ(symlink(d.File("victim").c_str(), d.File(".tvsched.lock").c_str()), 0);
       },
       "is a symbolic link"},
      {"a link to nothing",
       [](const TempDir& d) {
         ASSERT_EQ(symlink(d.File("none").c_str(), d.File(".tvsched.lock").c_str()), 0);
       },
       "is a symbolic link"},
      {"a hard link",
       [](const TempDir& d) {
         ASSERT_EQ(link(d.File("victim").c_str(), d.File(".tvsched.lock").c_str()), 0);
       },
       "has another name (a hard link)"},
      {"a FIFO", [](const TempDir& d) { mkfifo(d.File(".tvsched.lock").c_str(), 0644); },
       "is not a regular file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("victim", "precious\n");
    c.plant(dir);
    const auto lock = FolderLock::Take(dir.File("."));
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error(), "cannot lock " + dir.File(".") + ": " + dir.File(".") +
                                "/.tvsched.lock " + c.what +
                                "; remove it and run again (this run touches nothing)");
    EXPECT_EQ(dir.Read("victim"), "precious\n");
  }
}

}  // namespace
}  // namespace tvsched
