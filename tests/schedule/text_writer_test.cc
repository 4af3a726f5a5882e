/*
 * Checks how day records are thinned out and become CP1251 text, and how the file that holds the
 * text comes into being. The settling tests work on records in memory. The writer tests use a
 * helper that creates a real file in a temporary directory, hands a writer on it to a callback,
 * commits, and reads the bytes back. The file tests drive create, write, close and commit
 * themselves: text gathers under a ".partial" name and reaches the final name at the commit.
 */
#include "schedule/text_writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include "schedule/settle.h"
#include "support/temp_dir.h"

namespace tvsched {
namespace {

// The bytes of schedule.new after the credit line, with `write` given the writer.
std::string Written(const std::function<void(TextWriter&)>& write) {
  TempDir dir;
  auto out = std::move(ScheduleFile::Create(dir.File("schedule.new")).value());
  {
    // The inner scope ends the writer before Commit, so the file takes its final name with no
    // writer left on it.
    TextWriter writer(*out);
    write(writer);
  }
  out->Commit();
  const std::string bytes = dir.Read("schedule.new");
  EXPECT_EQ(bytes.substr(0, kCreditLine.size() + 2), std::string(kCreditLine) + "\n\n");
  return bytes.substr(kCreditLine.size() + 2);
}

const DayDate kDay{21, 5, "May", 2010};

Programme Listed(const char* time, const char* link, const char* title, const char* description,
                 int list = 0) {
  return {time, link, title, description, list};
}

TEST(SettleTest, ProgrammesWithoutATimeAndRepeatedTimesAreDropped) {
  // A repeat is judged against the last record kept, not all earlier ones: "Repeat" goes because
  // "News" has the same time and the untimed record between them does not count, while "Again
  // later" stays because 07:00 came in between. The last record shares its neighbour's time but
  // has another list number, so it stays too.
  DaySchedule schedule{
      "Title",
      {Listed("06:00", "", "News", ""), Listed("", "about:/x", "No time", ""),
       Listed("06:00", "about:/dup", "Repeat", "gone"), Listed("07:00", "", "", "Described"),
       Listed("06:00", "", "Again later", ""),
       Listed("06:00", "about:/last", "Same time, other list", "", 1)}};
  ChannelEntry entry;
  SettleProgrammes(schedule, entry);
  std::string titles;
  for (const Programme& p : schedule.programmes) titles += p.title + "|";
  EXPECT_EQ(titles, "News||Again later|Same time, other list|");
  EXPECT_EQ(entry.flags, AnnounceLinks);  // from list 1: the link without a time is not kept

  // Times are compared as schedule.new shows them: "é" and "e" are one letter there.
  DaySchedule accents{"", {Listed("06:00 \xC3\xA9", "", "A", ""), Listed("06:00 e", "", "B", "")}};
  ChannelEntry other;
  SettleProgrammes(accents, other);
  EXPECT_EQ(accents.programmes.size(), 1u);
  EXPECT_EQ(other.flags, 0u);
}

TEST(TextWriterTest, AChannelDayWithoutProgrammesOrAnnouncesWritesNothing) {
  ChannelEntry entry;
  EXPECT_EQ(Written([&](TextWriter& w) {
              w.Write(kDay, entry, ChannelDay{"1", {"Title", {}}, {}});
            }),
            "");
  EXPECT_EQ(Written([&](TextWriter& w) { w.Write(kDay, entry, SiteDay{"1", {}, {}}); }), "");
}

TEST(TextWriterTest, WritesTheBlocksInCp1251) {
  ChannelEntry entry{"\xCF\xE5\xF0\xE2\xFB\xE9", OnSite};  // a name in the table is CP1251
  // These texts are UTF-8 and get converted, so the two bytes "\xD0\x96" come out as the single
  // byte "\xC6". The announce's 1 is a zero-based index to the 07:00 programme, whose time heads
  // the announce; the newline opening the announce text is what ends that time line.
  ChannelDay day{
      "3385",
      {"\xD0\x9F",
       {Listed("06:00", "", "\xD0\x96", "two\nlines"), Listed("07:00", "about:/a", "", "")}},
      {{1, {"\nBrief\ntwo lines", ""}}}};
  SiteDay site{"3385", SiteItemForm::TitleAndNotes, {{"08:00", "T", {"a", "\xD1\x8F"}}}};
  SiteDay plain{"3385", SiteItemForm::TimeAndText, {{"9:00 News", "", {"Told."}}}};
  // One writer takes all three days, so their blocks follow in call order, each after an empty
  // line. The channel day's blocks carry its own title, the site blocks the entry's name.
  EXPECT_EQ(Written([&](TextWriter& w) {
              w.Write(kDay, entry, day);
              w.Write(kDay, entry, site);
              w.Write(kDay, entry, plain);
            }),
            "\n21 May 2010. \xCF\n"
            "06:00 \xC6\ntwo\nlines\n"
            "07:00 \n"
            "\n21 May 2010. (\xC0\xED\xEE\xED\xF1 gmt+3) \xCF\n"
            "07:00 \nBrief\ntwo lines\n*** \n"
            "\n21 May 2010. (\xC0\xED\xEE\xED\xF1 gmt+3) \xCF\xE5\xF0\xE2\xFB\xE9\n"
            "08:00 T\n*** a\n*** \xFF\n"
            "\n21 May 2010. (\xC0\xED\xEE\xED\xF1 gmt+3) \xCF\xE5\xF0\xE2\xFB\xE9\n"
            "9:00 News\nTold.\n");
}

TEST(ScheduleFileTest, AWriteErrorIsReported) {
  TempDir dir;
  auto created = ScheduleFile::Create(dir.File("schedule.new"));
  ASSERT_TRUE(created);
  auto& out = *created;
  // A file size limit stands in for a full disk.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limit = saved;
  limit.rlim_cur = 100000;
  // Going over the limit raises SIGXFSZ, which by default ends the process. Once ignored, it lets
  // the write fail with an error code that can be reported.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limit);
  try {
    out->Write(std::string(200000, 'x'));
    out->Close();
    ADD_FAILURE() << "no error";
  } catch (const ScheduleWriteError& e) {
    EXPECT_EQ(e.what(), "cannot write " + dir.File("schedule.new") + ": File too large");
  }
  // Limit and signal handling belong to the whole process, so later tests need both back. The
  // limit goes first: the default action returns only when big writes are allowed again.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  const auto missing = ScheduleFile::Create("/nonexistent/dir/schedule.new");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(ScheduleFileTest, TheLastWholeScheduleStaysUntilANewOneIsCommitted) {
  TempDir dir;
  dir.Write("schedule.new", "yesterday's");
  auto created = ScheduleFile::Create(dir.File("schedule.new"));
  ASSERT_TRUE(created) << created.error();
  auto out = std::move(*created);
  out->Write("today's, half");
  out->Close();
  EXPECT_EQ(dir.Read("schedule.new"), "yesterday's");
  EXPECT_EQ(dir.Read("schedule.new.partial"), "today's, half");

  // The partial file of the first attempt still exists; Create starts it over, so nothing of
  // "today's, half" reaches the committed text.
  created = ScheduleFile::Create(dir.File("schedule.new"));
  ASSERT_TRUE(created) << created.error();
  out = std::move(*created);
  out->Write("today's, whole");
  out->Commit();
  EXPECT_EQ(dir.Read("schedule.new"), "today's, whole");
  EXPECT_FALSE(dir.Exists("schedule.new.partial"));
}

TEST(ScheduleFileTest, NeverWritesThroughALinkNorIntoAnythingButARegularFile) {
  TempDir dir;
  dir.Write("target", "the user's file");
  const std::string path = dir.File("schedule.new");
  const std::string partial = path + ".partial";
  // Four rounds: a link under the final or the partial name, each leading to an existing file or
  // to nothing.
  for (const std::string* link : {&path, &partial}) {
    for (const char* target : {"target", "dangling"}) {
      ASSERT_EQ(symlink(dir.File(target).c_str(), link->c_str()), 0);
      auto created = ScheduleFile::Create(path);
      ASSERT_TRUE(created) << created.error();
      auto& out = *created;
      out->Write("new");
      out->Commit();
      struct stat info;
      ASSERT_EQ(lstat(path.c_str(), &info), 0);
      EXPECT_TRUE(S_ISREG(info.st_mode));
      EXPECT_EQ(dir.Read("schedule.new"), "new");
      // symlink fails if its name is taken, so the committed file must go before the next round;
      // the commit has already freed the partial name.
      std::remove(path.c_str());
    }
  }
  EXPECT_EQ(dir.Read("target"), "the user's file");
  EXPECT_FALSE(dir.Exists("dangling"));

  ASSERT_EQ(mkdir(partial.c_str(), 0755), 0);
  const auto folder = ScheduleFile::Create(path);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Is a directory");
  rmdir(partial.c_str());
  ASSERT_EQ(mkfifo(partial.c_str(), 0644), 0);
  const auto fifo = ScheduleFile::Create(path);  // does not wait for a reader
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error(), "not a regular file");
}

}  // namespace
}  // namespace tvsched
