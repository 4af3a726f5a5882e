/*
 * Runs the schedule writer into real files and compares the bytes that come out, then tries
 * ScheduleFile on paths where writing is hard or must be refused. The block and announce tests
 * share one route: Written creates a file, hands it to a callback, closes it and reads it back, so
 * an expectation covers the whole file. The ScheduleFile tests prepare the path themselves, as
 * they need a size limit, a link, a directory or a FIFO there.
 */
#include "app/schedule_writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include "support/temp_dir.h"

namespace tvsched {
namespace {

// Closing comes before reading, so the result does not depend on when the writer passes its text
// on to the file.
std::string Written(const std::function<void(ScheduleFile&)>& write) {
  TempDir dir;
  std::string error;
  auto out = ScheduleFile::Create(dir.File("schedule.new"), error);
  write(*out);
  out->Close();
  return dir.Read("schedule.new");
}

// A time counts as repeated only against the timed entry just before it in the same list. The
// third entry goes, as the one without a time between does not break the run; "Again later" stays
// because 07:00 came in between, and the second list starts afresh although the first ended with
// 06:00.
TEST(ScheduleWriterTest, ProgrammeBlockDropsRepeatedTimes) {
  ProgramLists lists;
  lists[0] = {{"06:00", "", "News", ""},
              {"", "about:/x", "No time", ""},
              {"06:00", "about:/dup", "Repeat", "gone"},
              {"07:00", "", "", "Described"},
              {"06:00", "", "Again later", ""}};
  lists[1] = {{"06:00", "about:/last", "Same time, other list", ""}};
  ChannelEntry entry;
  const std::string bytes = Written(
      [&](ScheduleFile& out) { WriteProgrammeBlock(out, lists, "Title", "21 May 2010", entry); });
  EXPECT_EQ(bytes,
            "\n21 May 2010. Title\n"
            "06:00 News\n"
            "07:00 \nDescribed\n"
            "06:00 Again later\n"
            "06:00 Same time, other list\n");
  EXPECT_EQ(lists[0].size(), 4u);  // the repeat is gone, the entry without a time stays
  EXPECT_EQ(lists[0][1].title, "No time");
  EXPECT_EQ(entry.flags, AnnounceLinks);  // from list 1: the link without a time is not written
}

// An entry without a time does not count as something to write: the date heading is left out too,
// and its link sets no flag.
TEST(ScheduleWriterTest, NothingToWriteNoBlock) {
  ProgramLists lists;
  lists[0] = {{"", "about:/x", "No time", ""}};
  ChannelEntry entry;
  EXPECT_EQ(Written([&](ScheduleFile& out) {
              WriteProgrammeBlock(out, lists, "", "1 June 2010", entry);
            }),
            "");
  EXPECT_EQ(entry.flags, 0u);
}

TEST(ScheduleWriterTest, CreditAndAnnounces) {
  EXPECT_EQ(Written([](ScheduleFile& out) {
              WriteCredit(out);
              WriteAnnounceHeading(out, "21 May 2010", "");
              // The text goes out as given, so its leading newline leaves the time alone on its
              // line.
              WriteOperatorAnnounce(out, "06:00", "\nBrief\ntwo lines", "");
            }),
            std::string(kCreditLine) + "\n\n" + "\n21 May 2010. (\xC0\xED\xEE\xED\xF1 gmt+3) \n" +
                "06:00 \nBrief\ntwo lines\n*** \n");
}

TEST(ScheduleFileTest, AWriteErrorIsReported) {
  TempDir dir;
  std::string error;
  auto out = ScheduleFile::Create(dir.File("schedule.new"), error);
  ASSERT_TRUE(out);
  // A file size limit stands in for a full disk.
  struct rlimit saved;
  // The limit belongs to the whole process, so the old one is kept and put back for the tests that
  // follow.
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limit = saved;
  limit.rlim_cur = 100000;
  // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
  // error that the writer can report.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  try {
    // The 200000 bytes are twice the limit. The try block also holds Close, so the error may come
    // from either call.
    out->Write(std::string(200000, 'x'));
    out->Close();
    ADD_FAILURE() << "no error";
  } catch (const ScheduleWriteError& e) {
    EXPECT_EQ(e.what(), "cannot write " + dir.File("schedule.new") + ": File too large");
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(ScheduleFile::Create("/nonexistent/dir/schedule.new", error));
  EXPECT_EQ(error, "No such file or directory");
}

TEST(ScheduleFileTest, NeverWritesThroughALinkNorIntoAnythingButARegularFile) {
  TempDir dir;
  dir.Write("target", "the user's file");
  const std::string path = dir.File("schedule.new");
  std::string error;
  for (const char* target : {"target", "dangling"}) {
    ASSERT_EQ(symlink(dir.File(target).c_str(), path.c_str()), 0);
    EXPECT_TRUE(ScheduleFile::CanReplace(path, error));
    auto out = ScheduleFile::Create(path, error);
    ASSERT_TRUE(out) << error;
    out->Write("new");
    out->Close();
    struct stat info;
    // lstat looks at the path itself. stat would follow a link and report the regular file behind
    // it, hiding that the link was still there.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(dir.Read("schedule.new"), "new");
    // symlink fails on a name that exists, so the path is freed for the next round.
    std::remove(path.c_str());
  }
  EXPECT_EQ(dir.Read("target"), "the user's file");
  // Opening the dangling link for writing would have created the file it names.
  EXPECT_FALSE(dir.Exists("dangling"));

  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  EXPECT_FALSE(ScheduleFile::CanReplace(path, error));
  EXPECT_EQ(error, "Is a directory");
  EXPECT_FALSE(ScheduleFile::Create(path, error));
  EXPECT_EQ(error, "Is a directory");
  rmdir(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  EXPECT_FALSE(ScheduleFile::CanReplace(path, error));
  EXPECT_EQ(error, "not a regular file");
  EXPECT_FALSE(ScheduleFile::Create(path, error));  // does not wait for a reader
}

}  // namespace
}  // namespace tvsched
