#include "units/channel_sites.h"

#include <gtest/gtest.h>

#include "sites/site_test_support.h"
#include "support/temp_dir.h"

namespace tvsched {
namespace {

class ChannelSitesTest : public SiteDayTest {
 protected:
  ChannelSitesTest() {
    settings_.axnSciFiUrl = "http://axn.test";
    settings_.setUrl = "http://set.test";
    settings_.syfyUrl = "http://syfy.test";
    settings_.universalUrl = "http://universal.test";
    settings_.hallmarkUrl = "http://hallmark.test";
    settings_.firstChUrl = "http://1tv.test";
    auto spti = [](const char* title) {
      return "<table><tr><td class=\"time\">06:00</td><td><div class=\"schedule-title\">" +
             std::string(title) + "</div></td></tr></table>";
    };
    auto universal = [](const char* title) {
      return "<table><tr class=\"summary-item\"><td class=\"start-time\">06:00</td><td><h4>" +
             std::string(title) + "</h4></td></tr></table>";
    };
    client_.pages["http://axn.test/shows/schedule/ajax/03/ 5/2010/1"] = spti("Stargate");
    client_.pages["http://set.test/shows/schedule/ajax/03/ 5/2010/1"] = spti("House");
    client_.pages["http://syfy.test/schedule/year/2010/month/ 3/day/5"] = universal("Eureka");
    client_.pages["http://universal.test/schedule/year/2010/month/ 3/day/5"] = universal("Monk");
    client_.pages["http://hallmark.test/listings_by_day.aspx?Day= 5-March-2010"] =
        "<table><tr><td class=\"listing2\"><div class=\"listings_time\">06:00</div>"
        "<div class=\"h1\">Prairie</div></td></tr></table>";
    client_.pages[kFirstChDay] = "06:00 News<a href=\"http://1tv.test/p\">&raquo;</a>";
    client_.pages["http://1tv.test/p"] = "Told.";
  }

  // What the writer was given, as schedule.new shows it (without the credit line).
  std::string Written() {
    file_->Commit();
    return dir_.Read("schedule.new").substr(kCreditLine.size() + 2);
  }

  // Reads the day's channel sites and writes what they give, as a run does.
  void ReadTheDay() {
    for (const ChannelSite* site : ChannelSitesToRead(channels_)) {
      std::uint32_t flags = 0;
      RecordCuts cuts;
      const SiteDay day = ReadChannelSiteDay(*site, siteReading_, settings_, date_, flags, cuts);
      ChannelEntry& entry = channels_.EntryFor(site->channelId);
      entry.flags |= flags;
      writer_.Write(date_, entry, day);
    }
  }

  static std::unique_ptr<ScheduleFile> Create(const std::string& path) {
    return std::move(ScheduleFile::Create(path).value());
  }

  static constexpr const char* kFirstChDay =
      "http://1tv.test/owa/win/one_wap.shed?inzone=0&p_date=5. 3.2010";
  Settings settings_;
  ChannelTable channels_;
  TempDir dir_;
  std::unique_ptr<ScheduleFile> file_ = Create(dir_.File("schedule.new"));
  TextWriter writer_{*file_};
  SiteReading siteReading_{loader_, client_.cancel, [this](const PageRead&) { ++pages_; }};
};

TEST_F(ChannelSitesTest, TheSixReadersWriteTheirBlocksInTheirOrder) {
  const struct {
    const char* id;
    const char* name;
  } kChannels[] = {{"3460", "AXN SciFi"}, {"33999", "SET"},     {"3452", "SyFy Universal"},
                   {"3451", "Universal"}, {"3375", "Hallmark"}, {"3385", "First Channel"}};
  for (const auto& c : kChannels) channels_.EntryFor(c.id) = {c.name, OnSite};

  ReadTheDay();

  EXPECT_EQ(Written(), Heading("AXN SciFi") + "06:00 Stargate\n" + Heading("SET") +
                           "06:00 House\n" + Heading("SyFy Universal") + "06:00 Eureka\n" +
                           Heading("Universal") + "06:00 Monk\n" + Heading("Hallmark") +
                           "06:00 Prairie\n" + Heading("First Channel") + "06:00 News\nTold.\n");
  for (const auto& c : kChannels) EXPECT_EQ(channels_[c.id].flags, OnSite | SiteAnnounces) << c.id;
  EXPECT_EQ(pages_, 7);
}

TEST_F(ChannelSitesTest, ChannelsMissingFromTheTableAreAddedEmptyAndNotRead) {
  channels_.EntryFor("3385") = {"First Channel", OnSite};

  ReadTheDay();

  EXPECT_EQ(client_.requested, (std::vector<std::string>{kFirstChDay, "http://1tv.test/p"}));
  for (const char* id : {"3460", "33999", "3452", "3451", "3375"}) {
    ASSERT_EQ(channels_.count(id), 1u) << id;
    EXPECT_EQ(channels_[id].flags, 0u) << id;
  }
  EXPECT_EQ(Written(), Heading("First Channel") + "06:00 News\nTold.\n");
}

TEST_F(ChannelSitesTest, AReaderWorksOnlyForAnOfferedChannelThatIsSwitchedOn) {
  for (const std::uint32_t flags : {0u, OnSite | Disabled, OnSite | NoAnnounces,
                                    OnSite | Disabled | NoAnnounces, Disabled | AnnounceLinks}) {
    channels_.EntryFor("3460") = {"AXN SciFi", flags};
    ReadTheDay();
    EXPECT_EQ(channels_["3460"].flags, flags);
  }
  EXPECT_TRUE(client_.requested.empty());
  EXPECT_EQ(pages_, 0);
  EXPECT_EQ(Written(), "");
}

}  // namespace
}  // namespace tvsched
