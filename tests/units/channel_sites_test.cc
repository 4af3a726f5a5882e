/*
 * Checks the way from site definitions to the text of schedule.new: which channels are read, which
 * pages are asked for and what is written. The fixture turns the built-in definitions into sites
 * with test addresses and gives the client pages for one day. A test fills the channel table,
 * calls ReadTheDay, and then compares the table, the requests and the text, which Written can read
 * only after committing the file. The last two tests do without the fixture: they check how an
 * environment variable replaces a site's address and that the settings text shows the defaults.
 */
#include "units/channel_sites.h"

#include <gtest/gtest.h>

#include "sites/definition_file.h"
#include "sites/site_test_support.h"
#include "support/temp_dir.h"

namespace tvsched {
namespace {

class ChannelSitesTest : public SiteDayTest {
 protected:
  ChannelSitesTest() {
    const Result<SiteDefinitions> definitions = SitesInUse({});
    EXPECT_TRUE(definitions);
    const std::map<std::string, std::string> bases = {
        {"3460", "http://axn.test"},      {"33999", "http://set.test"},
        {"3452", "http://syfy.test"},     {"3451", "http://universal.test"},
        {"3375", "http://hallmark.test"}, {"3385", "http://1tv.test"}};
    for (const auto& definition : *definitions) {
      for (const SiteChannel& channel : definition->channels) {
        // The lookup with at() throws for an id that has no test address, so a channel added to
        // the built-in definitions needs an entry in bases before these tests can run.
        sites_.push_back(
            {definition, channel.id, channel.label, bases.at(channel.id), channel.addressSetting});
      }
    }
    auto spti = [](const char* title) {
      return "<table><tr><td class=\"time\">06:00</td><td><div class=\"schedule-title\">" +
             std::string(title) + "</div></td></tr></table>";
    };
    auto universal = [](const char* title) {
      return "<table><tr class=\"summary-item\"><td class=\"start-time\">06:00</td><td><h4>" +
             std::string(title) + "</h4></td></tr></table>";
    };
    // The keys must match the requested addresses to the character for 5 March 2010, including the
    // space that pads a one-digit day or month.
    client_.pages["http://axn.test/shows/schedule/ajax/03/ 5/2010/1"] = spti("Stargate");
    client_.pages["http://set.test/shows/schedule/ajax/03/ 5/2010/1"] = spti("House");
    client_.pages["http://syfy.test/schedule/year/2010/month/ 3/day/5"] = universal("Eureka");
    client_.pages["http://universal.test/schedule/year/2010/month/ 3/day/5"] = universal("Monk");
    client_.pages["http://hallmark.test/listings_by_day.aspx?Day= 5-March-2010"] =
        "<table><tr><td class=\"listing2\"><div class=\"listings_time\">06:00</div>"
        "<div class=\"h1\">Prairie</div></td></tr></table>";
    // This day page links to a second page, whose text is expected as the line below the show, so
    // this channel takes two requests where the others take one.
    client_.pages[kFirstChDay] = "06:00 News<a href=\"http://1tv.test/p\">&raquo;</a>";
    client_.pages["http://1tv.test/p"] = "Told.";
  }

  // What the writer was given, as schedule.new shows it (without the credit line).
  std::string Written() {
    file_->Commit();
    // The schedule starts two characters after the credit line; substr throws if the file is
    // shorter than that.
    return dir_.Read("schedule.new").substr(kCreditLine.size() + 2);
  }

  // Reads the day's channel sites and writes what they give, as a run does.
  void ReadTheDay() {
    for (const ChannelSite* site : ChannelSitesToRead(sites_, channels_)) {
      // Flags and cuts start afresh for each site, so nothing found for one channel reaches the
      // next. The flags are or-ed into the entry before it is written, which keeps those the test
      // has set.
      std::uint32_t flags = 0;
      RecordCuts cuts;
      const SiteDay day = ReadChannelSiteDay(*site, siteReading_, date_, flags, cuts);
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
  ChannelSites sites_;
  ChannelTable channels_;
  TempDir dir_;
  // The order of these members matters: the file is created inside dir_ and writer_ is bound to
  // the file, so each must be declared after the one it uses. They are destroyed in reverse, the
  // directory after the file.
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

  // The blocks are not expected by ascending id: 33999 comes before 3452, and 3375 after 3451.
  EXPECT_EQ(Written(), Heading("AXN SciFi") + "06:00 Stargate\n" + Heading("SET") +
                           "06:00 House\n" + Heading("SyFy Universal") + "06:00 Eureka\n" +
                           Heading("Universal") + "06:00 Monk\n" + Heading("Hallmark") +
                           "06:00 Prairie\n" + Heading("First Channel") + "06:00 News\nTold.\n");
  for (const auto& c : kChannels) EXPECT_EQ(channels_[c.id].flags, OnSite | SiteAnnounces) << c.id;
  // Six day pages and the one page linked from the First Channel's day make 7.
  EXPECT_EQ(pages_, 7);
}

TEST_F(ChannelSitesTest, ChannelsMissingFromTheTableAreAddedEmptyAndNotRead) {
  channels_.EntryFor("3385") = {"First Channel", OnSite};

  ReadTheDay();

  // Comparing the whole list shows both that the day page is asked for before its linked page and
  // that no other site is contacted.
  EXPECT_EQ(client_.requested, (std::vector<std::string>{kFirstChDay, "http://1tv.test/p"}));
  for (const char* id : {"3460", "33999", "3452", "3451", "3375"}) {
    ASSERT_EQ(channels_.count(id), 1u) << id;
    EXPECT_EQ(channels_[id].flags, 0u) << id;
  }
  EXPECT_EQ(Written(), Heading("First Channel") + "06:00 News\nTold.\n");
}

TEST_F(ChannelSitesTest, AReaderWorksOnlyForAnOfferedChannelThatIsSwitchedOn) {
  // The cases are a channel not offered, one offered but switched off in either or both ways, and
  // one with other flags but no OnSite.
  for (const std::uint32_t flags : {0u, OnSite | Disabled, OnSite | NoAnnounces,
                                    OnSite | Disabled | NoAnnounces, Disabled | AnnounceLinks}) {
    channels_.EntryFor("3460") = {"AXN SciFi", flags};
    ReadTheDay();
    EXPECT_EQ(channels_["3460"].flags, flags);
  }
  // Requests and pages add up over the five passes, so one check after the loop covers them all.
  EXPECT_TRUE(client_.requested.empty());
  EXPECT_EQ(pages_, 0);
  EXPECT_EQ(Written(), "");
}

TEST(ChannelSitesOfTest, ASitesAddressSettingReplacesItsDefinitionsAddress) {
  const char* variable = "TVSCHED_CHANNEL_SITES_TEST_URL";
  Result<SiteDefinition> read = ReadSiteDefinition(
      std::string("name = \"Test\"\n[[channel]]\nid = \"1\"\nlabel = \"One\"\n"
                  "address = \"http://one.test\"\naddress_setting = \"") +
          variable +
          "\"\n[[channel]]\nid = \"2\"\nlabel = \"Two\"\naddress = \"http://two.test/\"\n"
          "[day]\naddress = \"/\"\nlandmarks = [{ element = \"UL\" }]\n",
      {"test", "test", "test.toml"});
  ASSERT_TRUE(read) << read.error();
  const SiteDefinitions definitions{std::make_shared<const SiteDefinition>(std::move(*read))};
  // Gives either the sites or the error as text, so that success and failure are compared in the
  // same way. The variable is looked up anew at each call.
  const auto bases = [&]() -> std::string {
    const Result<ChannelSites> sites = ChannelSitesOf(definitions);
    if (!sites) return sites.error();
    std::string text;
    for (const ChannelSite& site : *sites) text += site.channelId + " " + site.base + "\n";
    return text;
  };
  // Cleared first, so that a value from the surrounding environment cannot change the default
  // case, and again at the end, so that later tests in this process do not see it.
  unsetenv(variable);
  EXPECT_EQ(bases(), "1 http://one.test\n2 http://two.test\n");
  setenv(variable, "http://127.0.0.1:8080/", 1);
  // The slash at the end is dropped from the variable's value just as from the second channel's
  // defined address. That channel names no setting and keeps its own.
  EXPECT_EQ(bases(), "1 http://127.0.0.1:8080\n2 http://two.test\n");
  setenv(variable, "ftp://one.test", 1);
  // One bad value fails the whole call, although the second channel's address is good.
  EXPECT_EQ(bases(), std::string(variable) +
                         " must be \"http://\" or \"https://\" followed by a host and an optional "
                         "port, not \"ftp://one.test\"");
  unsetenv(variable);
}

// --help and the man page show the address of each built-in site as its setting's default.
TEST(ChannelSitesOfTest, TheSettingsShowTheBuiltInSitesAddresses) {
  const std::string settings = SettingsText();
  const Result<SiteDefinitions> definitions = SitesInUse({});
  ASSERT_TRUE(definitions);
  for (const auto& definition : *definitions) {
    for (const SiteChannel& channel : definition->channels) {
      // The spaces on both sides keep a name from matching inside a longer one.
      const std::size_t at = settings.find("  " + channel.addressSetting + " ");
      ASSERT_NE(at, std::string::npos) << channel.addressSetting;
      EXPECT_NE(settings.find("(" + channel.address + ")\n", at), std::string::npos)
          << channel.addressSetting;
      // The address must stand before the next setting, which starts on a new line with two spaces
      // and a T. For the last setting that search gives npos, the largest value, so the comparison
      // still holds.
      EXPECT_LT(settings.find("(" + channel.address + ")\n", at), settings.find("\n  T", at + 2));
    }
  }
}

}  // namespace
}  // namespace tvsched
