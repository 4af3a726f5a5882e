/*
 * Checks how a channel file becomes a ChannelConfig and how that goes back to disk. The tests put
 * a file in a temporary folder, load it through ChannelsIni, change flags and names as a run
 * would, save, and compare the bytes, the warnings and the backup. RoundTrip does this in one call
 * for the tests that need nothing special in between. A ChannelsIni object carries state from its
 * load to its saves: warnings found while loading are held until a save or TellWarnings gives them
 * out, so a test that needs a fresh start makes a new object.
 */
#include "config/channels_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace tvsched {
namespace {

// Loads `file`, lets the site offer `offered` (id and name), and gives both saves and the
// warnings.
struct SaveRun {
  // Holds the loaded switches plus what was offered, so a test can check parsed values apart from
  // the written text.
  ChannelConfig config;
  // The two saves differ in form. The first passes a counter and writes short lines such as "3385
  // + +  +  First"; the second passes nullptr and gets two status characters more, "3385 + +  + --
  // First".
  std::string first, final;
  // Counts the channels the site offers, not the lines written: an entry kept only for its
  // switches is left out.
  std::int32_t counted = 0;
  std::vector<std::string> warnings;
  // True only when channels.ini.bak exists and holds the input byte for byte.
  bool backup = false;
};

// An empty `file` is not written at all, so the load then meets a missing file, which must still
// succeed with the defaults. Each offered channel is either merged into the entry read from the
// file or added as a new one.
SaveRun RoundTrip(const std::string& file,
                  std::initializer_list<std::pair<const char*, const char*>> offered) {
  TempDir dir;
  if (!file.empty()) dir.Write("channels.ini", file);
  SaveRun run;
  ChannelsIni ini("channels.ini", OutputRule::Own,
                  [&](const std::string& warning) { run.warnings.push_back(warning); });
  // The file is opened by its bare name so that warnings begin with "channels.ini:1" and not with
  // a temporary path that differs on each run. The working directory belongs to the whole process,
  // so it has to be put back before the function returns.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.File(""));
  EXPECT_TRUE(ini.LoadChannelConfig(run.config));
  for (const auto& [id, name] : offered) {
    ChannelEntry& entry = run.config.channels.EntryFor(id);
    // Adding the flag with |= keeps the switches that were read from the file; a plain assignment
    // would turn a disabled channel on again.
    entry.flags |= OnSite;
    entry.name = name;
  }
  ini.SaveChannelConfig(run.config, &run.counted);
  run.first = dir.Read("channels.ini");
  ini.SaveChannelConfig(run.config, nullptr);
  run.final = dir.Read("channels.ini");
  run.backup = dir.Exists("channels.ini.bak") && dir.Read("channels.ini.bak") == file;
  std::filesystem::current_path(previous);
  return run;
}

// Lines come out ordered by id as text, so 33999 stands between 3385 and 3460. The site's name
// replaces the old one. An id the site does not offer is kept only while a switch is off: 9999
// stays, without its name, and 1111 with "+ +" is dropped. Bare LF line ends in the input become
// CR LF.
TEST(ChannelsIniTest, SavesInBothFormsWithCrLf) {
  const SaveRun run = RoundTrip(
      "days 3 announces -\r\n3460 + -  +  old name\r\n9999 - -  +  gone\n"
      "1111 + +  -  stays?\r\n",
      {{"3460", "AXN SciFi"}, {"33999", "SET"}, {"3385", "First"}});
  EXPECT_EQ(run.config.days, 3);
  EXPECT_TRUE(run.config.announcesOff);
  // The three offered channels are counted; 9999 is written but not counted.
  EXPECT_EQ(run.counted, 3);
  EXPECT_EQ(run.first,
            "days 3 announces -\r\n"
            "3385 + +  +  First\r\n"
            "33999 + +  +  SET\r\n"
            "3460 + -  +  AXN SciFi\r\n"
            "9999 - -  -  \r\n");
  EXPECT_EQ(run.final,
            "days 3 announces -\r\n"
            "3385 + +  + --  First\r\n"
            "33999 + +  + --  SET\r\n"
            "3460 + -  + --  AXN SciFi\r\n"
            "9999 - -  - --  \r\n");
  EXPECT_TRUE(run.warnings.empty());
  // The input gave no warning, so the rewrite loses nothing worth a backup.
  EXPECT_FALSE(run.backup);
}

TEST(ChannelsIniTest, StatusColumns) {
  ChannelConfig config;
  config.channels.EntryFor("1").flags = OnSite | Disabled | AnnounceLinks;
  config.channels.EntryFor("2").flags = OnSite | AnnounceLinks | SiteAnnounces;
  config.channels.EntryFor("3").flags = OnSite;
  config.channels.EntryFor("4").flags = 0;  // never written
  config.channels.EntryFor("5").flags = NoAnnounces | SiteAnnounces;
  EXPECT_EQ(FormatChannelConfig(config, true),
            "days 7 announces +\r\n"
            "1 - +  + ??  \r\n"
            "2 + +  + +E  \r\n"
            "3 + +  + --  \r\n"
            "5 + -  - -E  \r\n");
}

// Added to each expected warning in the table below, since a save that made the backup says so in
// every one of them.
constexpr const char* kKept = " (the old file is kept as channels.ini.bak)";

// Each line is read on its own: a line not understood is passed over with a warning that says
// what was expected, and the lines after it count.
TEST(ChannelsIniTest, ReadsWhatTheUserWroteLineByLine) {
  // The rows also fix some quieter rules. Spaces in the header are optional, and without a header
  // the first line still counts as a channel line. A missing second switch means "+", so "3451 -"
  // is saved as "- +". When an id comes twice the switches that are off add up: "5 + -" and "5 -
  // +" give "5 - -". Line numbers in warnings count blank and comment lines too.
  const struct {
    const char* file;
    std::int32_t days;
    bool announcesOff;
    const char* first;  // the first save when the site offers nothing
    std::vector<std::string> warnings;
  } kCases[] = {
      {"", 7, false, "days 7 announces +\r\n", {}},
      {"days 0 announces +\n", 0, false, "days 0 announces +\r\n", {}},
      {"days7announces-", 7, true, "days 7 announces -\r\n", {}},
      {"days 2 announces x\n",
       2,
       false,
       "days 2 announces +\r\n",
       {"channels.ini:1: the switch \"x\" in \"days 2 announces x\" is read as \"+\" (a switch is "
        "+ or -)"}},
      {"# my channels\r\n\r\n; mine\r\ndays 3 announces -\r\n1 - -\r\n",
       3,
       true,
       "days 3 announces -\r\n1 - -  -  \r\n",
       {"channels.ini:1: \"# my channels\" is a comment, which the rewritten file does not keep",
        "channels.ini:3: \"; mine\" is a comment, which the rewritten file does not keep"}},
      {"\r\n\r\ndays 2 announces -\n\n1 - -\n\n\n2 - +\n",
       2,
       true,
       "days 2 announces -\r\n1 - -  -  \r\n2 - +  -  \r\n",
       {}},  // blank lines say nothing
      {"days 4\n1 - -\n",
       4,
       false,
       "days 4 announces +\r\n1 - -  -  \r\n",
       {"channels.ini:1: the first line \"days 4\" is not of the form \"days 7 announces +\" (the "
        "days to read, then + or - for announces); it is read as \"days 4 announces +\""}},
      {"1 - -\n2 + -\n",
       7,
       false,
       "days 7 announces +\r\n1 - -  -  \r\n2 + -  -  \r\n",
       {"channels.ini:1: the first line \"1 - -\" is not of the form \"days 7 announces +\" (the "
        "days to read, then + or - for announces); it is read as \"days 7 announces +\""}},
      {"days 10000000 announces +\n",
       366,
       false,
       "days 366 announces +\r\n",
       {"channels.ini:1: days 10000000 is not from 0 to 366; it is read as 366"}},
      {"days -3 announces -\n",
       0,
       true,
       "days 0 announces -\r\n",
       {"channels.ini:1: days -3 is not from 0 to 366; it is read as 0"}},
      {"days 2 announces +\n1 - -\n3460\n2 - -\n",
       2,
       false,
       "days 2 announces +\r\n1 - -  -  \r\n2 - -  -  \r\n",
       {"channels.ini:3: \"3460\" is not a channel line of the form \"ID + +\" (the channel id, "
        "then + or - for its schedule, then for its announces); it is passed over"}},
      {"days 2 announces -\n3451 -\n3452 +  \n3453 x\n",
       2,
       true,
       "days 2 announces -\r\n3451 - +  -  \r\n",
       {"channels.ini:4: the switch \"x\" in \"3453 x\" is read as \"+\" (a switch is + or -)"}},
      {"days 2 announces +\n# switched off:\n1 - -\n",
       2,
       false,
       "days 2 announces +\r\n1 - -  -  \r\n",
       {"channels.ini:2: \"# switched off:\" is a comment, which the rewritten file does not "
        "keep"}},
      {"days 2 announces +\n1 x -\n2 - 0\n",
       2,
       false,
       "days 2 announces +\r\n1 + -  -  \r\n2 - +  -  \r\n",
       {"channels.ini:2: the switch \"x\" in \"1 x -\" is read as \"+\" (a switch is + or -)",
        "channels.ini:3: the switch \"0\" in \"2 - 0\" is read as \"+\" (a switch is + or -)"}},
      {"days 2 announces +\r1 - +\r2 + -\r",
       2,
       false,
       "days 2 announces +\r\n1 - +  -  \r\n2 + -  -  \r\n",
       {}},  // CR-only line ends
      {"days 2 announces +\n5 + -\n5 - +\n", 2, false, "days 2 announces +\r\n5 - -  -  \r\n", {}},
      {"days 1 announces +\n0123456789abcdefghij - -\n",
       1,
       false,
       "days 1 announces +\r\n0123456789abcdefghij - -  -  \r\n",
       {}},  // whole id words
  };
  // Nothing is offered, so the saved text shows only what came from the file: a channel with both
  // switches on leaves no line, as with "3452 +".
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const SaveRun run = RoundTrip(c.file, {});
    EXPECT_EQ(run.config.days, c.days);
    EXPECT_EQ(run.config.announcesOff, c.announcesOff);
    EXPECT_EQ(run.first, c.first);
    std::vector<std::string> expected;
    for (const std::string& warning : c.warnings) expected.push_back(warning + kKept);
    // The list is compared after both saves, so this also proves that the second save does not
    // repeat the warnings.
    EXPECT_EQ(run.warnings, expected);
    // A backup is made exactly when there was something to warn about.
    EXPECT_EQ(run.backup, !c.warnings.empty());
  }
}

// Each "x" line has an id but no switch, so all 25 are passed over. Ten are told one by one and
// the other 15 in a single closing line, which makes 11 warnings.
TEST(ChannelsIniTest, AFileOfNoiseGivesTenWarningsAndACount) {
  std::string file = "days 1 announces +\n";
  for (int i = 0; i < 25; ++i) file += "x\n";
  const SaveRun run = RoundTrip(file, {});
  ASSERT_EQ(run.warnings.size(), 11u);
  EXPECT_EQ(run.warnings.back(), "channels.ini: 15 more lines not understood");
}

TEST(ChannelsIniTest, TheBackupIsMadeOnceAndAFailedOneStopsTheSave) {
  TempDir dir;
  // The last line has no switches and brings the one warning that makes a backup necessary. 3460
  // stands before 3400 so that the sorted save differs visibly from the original.
  const std::string original = "days 2 announces +\n3460 - -\n3400 - -\n3385\n";
  dir.Write("channels.ini", original);
  std::vector<std::string> warnings;
  ChannelsIni ini(dir.File("channels.ini"), OutputRule::Own,
                  [&](const std::string& warning) { warnings.push_back(warning); });
  ChannelConfig config;
  ASSERT_TRUE(ini.LoadChannelConfig(config));
  // Loading alone must not touch the folder; the backup belongs to the first save.
  EXPECT_FALSE(dir.Exists("channels.ini.bak"));
  std::int32_t counted = 0;
  EXPECT_TRUE(ini.SaveChannelConfig(config, &counted));
  EXPECT_EQ(dir.Read("channels.ini.bak"), original);
  EXPECT_EQ(dir.Read("channels.ini"), "days 2 announces +\r\n3400 - -  -  \r\n3460 - -  -  \r\n");
  // Different content is put in the backup's place, so a second copy made by the next save would
  // show.
  dir.Write("channels.ini.bak", "the user's own edit");
  ini.SaveChannelConfig(config, nullptr);  // the backup is made once
  EXPECT_EQ(dir.Read("channels.ini.bak"), "the user's own edit");

  // The warnings come with the save, and say that the old file is kept only when it is.
  const std::string passedOver = dir.File("channels.ini") +
                                 ":4: \"3385\" is not a channel line of the form \"ID + +\" (the "
                                 "channel id, then + or - for its schedule, then for its "
                                 "announces); it is passed over";
  EXPECT_EQ(warnings, std::vector<std::string>{passedOver + " (the old file is kept as " +
                                               dir.File("channels.ini.bak") + ")"});

  // A new object is needed here, because the first one has already made its backup and told its
  // warnings.
  ChannelsIni blocked(dir.File("channels.ini"), OutputRule::Own,
                      [&](const std::string& warning) { warnings.push_back(warning); });
  dir.Write("channels.ini", original);
  std::filesystem::remove(dir.File("channels.ini.bak"));
  // A directory under the backup's name makes the copy fail. The save must then stop before it
  // replaces channels.ini, or the user's unread line would be lost with no copy of it.
  std::filesystem::create_directory(dir.File("channels.ini.bak"));
  warnings.clear();
  ASSERT_TRUE(blocked.LoadChannelConfig(config));
  // The warnings wait for the save, because only then is it known whether "the old file is kept"
  // may be added. Here it is not added.
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(blocked.SaveChannelConfig(config, &counted));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          passedOver, "cannot write " + dir.File("channels.ini") +
                                          ": cannot keep the old file as " +
                                          dir.File("channels.ini.bak") + ": Is a directory"}));
  EXPECT_EQ(dir.Read("channels.ini"), original);

  // A run that ends before it saves (the channel list did not come) keeps the file as it is.
  ChannelsIni unsaved(dir.File("channels.ini"), OutputRule::Own,
                      [&](const std::string& warning) { warnings.push_back(warning); });
  warnings.clear();
  ASSERT_TRUE(unsaved.LoadChannelConfig(config));
  // Without a save, TellWarnings is what gives the held warnings out, and it does so without the
  // words about a kept file.
  unsaved.TellWarnings();
  unsaved.TellWarnings();  // told once
  EXPECT_EQ(warnings, std::vector<std::string>{passedOver});
}

// With a directory in the file's place the load still succeeds and gives no warning; the trouble
// is reported by the save. The counter must keep its 0, so that a caller does not report channels
// that were never written.
TEST(ChannelsIniTest, ASaveThatCannotBeWrittenSaysSoAndCountsNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("channels.ini"));
  std::vector<std::string> warnings;
  ChannelsIni ini(dir.File("channels.ini"), OutputRule::Own,
                  [&](const std::string& warning) { warnings.push_back(warning); });
  ChannelConfig config;
  config.channels.EntryFor("1").flags = OnSite;
  std::int32_t counted = 0;
  ASSERT_TRUE(ini.LoadChannelConfig(config));
  EXPECT_FALSE(ini.SaveChannelConfig(config, &counted));
  EXPECT_EQ(warnings, std::vector<std::string>{"cannot write " + dir.File("channels.ini") +
                                               ": Is a directory"});
  EXPECT_EQ(counted, 0);
  // Neither inside the directory nor beside it may a temporary file remain; the loop below checks
  // the folder around it.
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("channels.ini")));
  int leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File(""))) {
    leftovers += entry.path().filename() != "channels.ini";
  }
  EXPECT_EQ(leftovers, 0);  // no temporary file stays behind
}

// A name must not break its line: CR and LF each become a space, so "\r\n" leaves two, and other
// control characters vanish, while a tab stays. An id that would not read back as one word is not
// written at all: "3\n9001 + +" would otherwise start a second line that speaks for channel 9001.
TEST(ChannelsIniTest, WhatTheSiteGivesIsWrittenSoThatItReadsBack) {
  TempDir dir;
  dir.Write("channels.ini", "days 2 announces +\n9000 - -\n9001 + -\n");
  ChannelsIni ini(dir.File("channels.ini"));
  ChannelConfig config;
  ASSERT_TRUE(ini.LoadChannelConfig(config));
  config.channels.EntryFor("1") = {"two\r\nlines\rand\nmore \x1B[2J\x07\x0B\x0C\x7F|\ttab", OnSite};
  for (const char* id : {"", "2 - -", "3\n9001 + +", "4\t-", "5\r"}) {
    config.channels.EntryFor(id) = {"odd id", OnSite};
  }
  std::int32_t counted = 0;
  ini.SaveChannelConfig(config, &counted);
  // One ordinary id and five odd ones. 9000 and 9001 are only in the file, so they are not
  // counted.
  EXPECT_EQ(counted, 6);  // the channels with odd ids are still read
  EXPECT_EQ(dir.Read("channels.ini"),
            "days 2 announces +\r\n"
            "1 + +  +  two  lines and more [2J|\ttab\r\n"
            "9000 - -  -  \r\n"
            "9001 + -  -  \r\n");
  std::vector<std::string> warnings;
  ChannelsIni again(dir.File("channels.ini"), OutputRule::Own,
                    [&](const std::string& warning) { warnings.push_back(warning); });
  ChannelConfig reloaded;
  ASSERT_TRUE(again.LoadChannelConfig(reloaded));
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(reloaded.channels.size(), 3u);
  // The flags must match exactly, so nothing beyond the user's two switches comes back from the
  // file.
  EXPECT_EQ(reloaded.channels["9000"].flags, Disabled | NoAnnounces);
  EXPECT_EQ(reloaded.channels["9001"].flags, NoAnnounces);
}

// The user switched channels off while the run went on: the final save keeps their switches
// and header, and the run's own columns.
TEST(ChannelsIniTest, AnEditMadeDuringTheRunIsKept) {
  TempDir dir;
  dir.Write("channels.ini", "days 2 announces +\n1 - +\n");
  ChannelsIni ini(dir.File("channels.ini"));
  ChannelConfig config;
  ASSERT_TRUE(ini.LoadChannelConfig(config));
  for (const char* id : {"1", "2", "3"}) config.channels.EntryFor(id).flags |= OnSite;
  std::int32_t counted = 0;
  ini.SaveChannelConfig(config, &counted);
  // The file still holds what this object saved, so there is no edit to take.
  EXPECT_FALSE(ini.TakeEditsSinceSave(config));  // unchanged
  config.channels.EntryFor("2").flags |= AnnounceLinks | SiteAnnounces;

  dir.Write("channels.ini", "days 5 announces -\r\n1 + +\r\n2 + -\r\n3 - +\r\n4 - -\r\n");
  EXPECT_TRUE(ini.TakeEditsSinceSave(config));
  ini.SaveChannelConfig(config, nullptr);
  EXPECT_EQ(dir.Read("channels.ini"),
            "days 5 announces -\r\n"
            "1 + +  + --  \r\n"
            "2 + -  + +E  \r\n"
            "3 - +  + ??  \r\n"
            "4 - -  - --  \r\n");
}

TEST(ChannelsIniTest, ANamedFileIsFollowedAndAFifoOrDeviceReadAsItIs) {
  TempDir dir;
  ChannelConfig fromNull;
  EXPECT_TRUE(ChannelsIni("/dev/null", OutputRule::Named).LoadChannelConfig(fromNull));
  EXPECT_EQ(fromNull.days, 7);
  EXPECT_TRUE(ChannelsIni("/dev/null", OutputRule::Named).SaveChannelConfig(fromNull, nullptr));

  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs a thread of its
  // own while the load reads.
  std::thread writer(
      [&] { std::ofstream(dir.File("fifo")) << "days 3 announces -\n1 - -\n# a note\n"; });
  std::vector<std::string> warnings;
  ChannelsIni fifo(dir.File("fifo"), OutputRule::Named,
                   [&](const std::string& warning) { warnings.push_back(warning); });
  ChannelConfig fromFifo;
  EXPECT_TRUE(fifo.LoadChannelConfig(fromFifo));
  writer.join();
  EXPECT_EQ(fromFifo.days, 3);
  EXPECT_EQ(fromFifo.channels["1"].flags, Disabled | NoAnnounces);
  EXPECT_TRUE(fifo.SaveChannelConfig(fromFifo, nullptr));  // a run's save leaves a FIFO alone
  // The held warning still comes with this save, but without the words about a kept file, as no
  // backup is made of a FIFO.
  EXPECT_EQ(warnings,
            std::vector<std::string>{dir.File("fifo") + ":3: \"# a note\" is a comment, which the "
                                                        "rewritten file does not keep"});
  EXPECT_FALSE(dir.Exists("fifo.bak"));

  dir.Write("real.conf", "days 4 announces +\n");
  std::filesystem::create_symlink(dir.File("real.conf"), dir.File("link.conf"));
  ChannelsIni linked(dir.File("link.conf"), OutputRule::Named);
  ChannelConfig config;
  EXPECT_TRUE(linked.LoadChannelConfig(config));
  EXPECT_EQ(config.days, 4);
  // The value is changed so that the text in real.conf proves the save went through the link.
  config.days = 6;
  EXPECT_TRUE(linked.SaveChannelConfig(config, nullptr));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.conf")));
  EXPECT_EQ(dir.Read("real.conf"), "days 6 announces +\r\n");

  const Status folder = ChannelsIni(dir.File(""), OutputRule::Named).LoadChannelConfig(config);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Is a directory");
}

}  // namespace
}  // namespace tvsched
