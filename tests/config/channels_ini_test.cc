#include "config/channels_ini.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace tvsched {
namespace {

// Loads `file`, lets the site offer `offered` (id and name), and gives both saves.
struct SaveRun {
  ChannelConfig config;
  std::string first, final;
  std::int32_t counted = 0;
  std::string warning;
};

SaveRun RoundTrip(const std::string& file,
                  std::initializer_list<std::pair<const char*, const char*>> offered) {
  TempDir dir;
  if (!file.empty()) dir.Write("channels.ini", file);
  ChannelsIni ini(dir.File("channels.ini"));
  SaveRun run;
  ::testing::internal::CaptureStderr();
  ini.LoadChannelConfig(run.config);
  for (const auto& [id, name] : offered) {
    ChannelEntry& entry = run.config.channels.EntryFor(id);
    entry.flags |= OnSite;
    entry.name = name;
  }
  ini.SaveChannelConfig(run.config, &run.counted);
  run.first = dir.Read("channels.ini");
  ini.SaveChannelConfig(run.config, nullptr);
  run.final = dir.Read("channels.ini");
  run.warning = ::testing::internal::GetCapturedStderr();
  return run;
}

TEST(ChannelsIniTest, SavesInBothFormsWithCrLf) {
  const SaveRun run = RoundTrip(
      "days 3 announces -\r\n3460 + -  +  old name\r\n9999 - -  +  gone\n"
      "1111 x +  -  stays?\r\n",
      {{"3460", "AXN SciFi"}, {"33999", "SET"}, {"3385", "First"}});
  EXPECT_EQ(run.config.days, 3);
  EXPECT_TRUE(run.config.announcesOff);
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
  EXPECT_EQ(run.warning, "");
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

TEST(ChannelsIniTest, ReadsWhatTheUserWrote) {
  const struct {
    const char* file;
    std::int32_t days;
    bool announcesOff;
    const char* first;  // the first save when the site offers nothing
  } kCases[] = {
      {"", 7, false, "days 7 announces +\r\n"},
      {"days 0 announces +\n", 0, false, "days 0 announces +\r\n"},
      {"days -2 announces x\n", -2, false, "days -2 announces +\r\n"},
      {"days7announces-", 7, true, "days 7 announces -\r\n"},
      {"days 4\n1 - -\n", 4, false, "days 4 announces +\r\n"},  // header did not scan
      {"days 2 announces +\r1 - +\r2 + -\r", 2, false,
       "days 2 announces +\r\n1 - +  -  \r\n2 + -  -  \r\n"},  // CR-only line ends
      {"days 2 announces +\n5 + -\n5 - +\n", 2, false, "days 2 announces +\r\n5 - -  -  \r\n"},
      {"days 1 announces +\n0123456789abcdefghij - -\n", 1, false,
       "days 1 announces +\r\n0123456789abcdefghij - -  -  \r\n"},  // whole id words
      {"days 99999999999 announces +\n", 2147483647, false, "days 2147483647 announces +\r\n"},
  };
  for (const auto& c : kCases) {
    const SaveRun run = RoundTrip(c.file, {});
    EXPECT_EQ(run.config.days, c.days) << c.file;
    EXPECT_EQ(run.config.announcesOff, c.announcesOff) << c.file;
    EXPECT_EQ(run.first, c.first) << c.file;
  }
}

TEST(ChannelsIniTest, ALineNotUnderstoodIsWarnedOfAndTheFileKept) {
  TempDir dir;
  const std::string original = "days 2 announces +\n3460 - -\n3385 -\n3400 - -\n";
  dir.Write("channels.ini", original);
  ChannelsIni ini(dir.File("channels.ini"));
  ChannelConfig config;
  ::testing::internal::CaptureStderr();
  ini.LoadChannelConfig(config);
  const std::string warning = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(warning, "tvsched: " + dir.File("channels.ini") +
                         ":3: line not understood; it and the lines after it are ignored, and the "
                         "file is kept as " +
                         dir.File("channels.ini") + ".bak\n");
  EXPECT_FALSE(dir.Exists("channels.ini.bak"));
  std::int32_t counted = 0;
  ini.SaveChannelConfig(config, &counted);
  EXPECT_EQ(dir.Read("channels.ini.bak"), original);
  EXPECT_EQ(dir.Read("channels.ini"), "days 2 announces +\r\n3460 - -  -  \r\n");
  dir.Write("channels.ini.bak", "the user's own edit");
  ini.SaveChannelConfig(config, nullptr);  // the backup is made once
  EXPECT_EQ(dir.Read("channels.ini.bak"), "the user's own edit");
}

TEST(ChannelsIniTest, ASaveThatCannotBeWrittenSaysSoAndCountsNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("channels.ini"));
  ChannelsIni ini(dir.File("channels.ini"));
  ChannelConfig config;
  config.channels.EntryFor("1").flags = OnSite;
  std::int32_t counted = 0;
  ::testing::internal::CaptureStderr();
  ini.LoadChannelConfig(config);
  ini.SaveChannelConfig(config, &counted);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tvsched: cannot write " + dir.File("channels.ini") + ": Is a directory\n");
  EXPECT_EQ(counted, 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("channels.ini")));
  int leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.File(""))) {
    leftovers += entry.path().filename() != "channels.ini";
  }
  EXPECT_EQ(leftovers, 0);  // no temporary file stays behind
}

TEST(ChannelsIniTest, WhatTheSiteGivesIsWrittenSoThatItReadsBack) {
  TempDir dir;
  dir.Write("channels.ini", "days 2 announces +\n9000 - -\n9001 + -\n");
  ChannelsIni ini(dir.File("channels.ini"));
  ChannelConfig config;
  ini.LoadChannelConfig(config);
  config.channels.EntryFor("1") = {"two\r\nlines\rand\nmore", OnSite};
  for (const char* id : {"", "2 - -", "3\n9001 + +", "4\t-", "5\r"}) {
    config.channels.EntryFor(id) = {"odd id", OnSite};
  }
  std::int32_t counted = 0;
  ini.SaveChannelConfig(config, &counted);
  EXPECT_EQ(counted, 6);  // the channels with odd ids are still read
  EXPECT_EQ(dir.Read("channels.ini"),
            "days 2 announces +\r\n"
            "1 + +  +  two  lines and more\r\n"
            "9000 - -  -  \r\n"
            "9001 + -  -  \r\n");
  ChannelsIni again(dir.File("channels.ini"));
  ChannelConfig reloaded;
  ::testing::internal::CaptureStderr();
  again.LoadChannelConfig(reloaded);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(reloaded.channels.size(), 3u);
  EXPECT_EQ(reloaded.channels["9000"].flags, Disabled | NoAnnounces);
  EXPECT_EQ(reloaded.channels["9001"].flags, NoAnnounces);
}

}  // namespace
}  // namespace tvsched
