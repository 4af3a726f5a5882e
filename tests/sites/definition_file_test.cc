#include "sites/definition_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "records/digest.h"
#include "sites/shipped_sites.h"

namespace tvsched {
namespace {

// A small definition that reads; each case below changes one thing of it.
constexpr const char* kGood = R"(name = "Test"

[[channel]]
id = "1"
label = "One"
address = "http://one.test"

[day]
address = "/day/{day}"
landmarks = [{ element = "UL" }]

[[day.rule]]
element = "LI"
await = ["time", "title"]
)";

Result<SiteDefinition> ReadText(const std::string& text) {
  return ReadSiteDefinition(text, {"test", "/sites/test.toml", "/sites/test.toml"});
}

// `kGood` with `from` replaced by `to`.
std::string Changed(const std::string& from, const std::string& to) {
  std::string text = kGood;
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(DefinitionFileTest, EveryBuiltInDefinitionReads) {
  for (const ShippedSite& shipped : ShippedSites()) {
    const std::string key(shipped.key);
    const Result<SiteDefinition> site = ReadSiteDefinition(shipped.text, {key, "built in", key});
    ASSERT_TRUE(site) << site.error();
    EXPECT_EQ(site->key, key);
    EXPECT_FALSE(site->channels.empty());
    EXPECT_FALSE(site->day.landmarks.empty());
    ASSERT_TRUE(site->page) << key;
    EXPECT_FALSE(site->page->landmarks.empty());
    EXPECT_EQ(site->digest.size(), Digest::kSize);
  }
  ASSERT_TRUE(ReadText(kGood)) << ReadText(kGood).error();
}

// The files under sites/ are the ones compiled in, byte for byte.
TEST(DefinitionFileTest, TheBuiltInDefinitionsAreTheFilesOfTheSitesFolder) {
  std::set<std::string> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(TVSCHED_TEST_DATA) + "/../sites")) {
    files.insert(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto shipped = ShippedSites();
    const auto same = std::find_if(shipped.begin(), shipped.end(), [&](const ShippedSite& site) {
      return std::string(site.key) + ".toml" == entry.path().filename().string();
    });
    ASSERT_NE(same, shipped.end()) << entry.path();
    EXPECT_EQ(same->text, bytes) << entry.path();
  }
  EXPECT_EQ(files.size(), ShippedSites().size());
}

TEST(DefinitionFileTest, AFaultIsOneLineWithTheFileLineAndColumn) {
  const struct {
    const char* what;
    std::string text;
    const char* error;
  } kCases[] = {
      {"a syntax error", Changed("name = \"Test\"", "name = "),
       "1:8: Error while parsing key-value pair: expected value, saw '\\n'"},
      {"a syntax error that the parser shows with a line end",
       Changed("await = [\"time\", \"title\"]", "keep = tru"),
       "14:11: Error while parsing boolean: expected 'true', saw 'tru\\n'"},
      {"an unknown key", Changed("name = \"Test\"", "name = \"Test\"\nnmae = \"x\""),
       "2:1: unknown key \"nmae\" in the definition (it takes name, channel, day, page, item, "
       "time)"},
      {"an unknown key of a rule", Changed("element = \"LI\"", "element = \"LI\"\nclas = \"x\""),
       "14:1: unknown key \"clas\" in day.rule (it takes element, text, class, id, attribute, "
       "when, await, keep, set, put, end)"},
      {"a missing key", Changed("address = \"/day/{day}\"\n", ""),
       "8:1: missing key \"address\" in day"},
      {"a missing table", Changed("[day]", "[days]"),
       "8:2: unknown key \"days\" in the definition (it takes name, channel, day, page, item, "
       "time)"},
      {"a wrong type", Changed("await = [\"time\", \"title\"]", "keep = \"yes\""),
       "14:8: \"keep\" in day.rule must be true or false, not a string"},
      {"a table where an array belongs", Changed("[{ element = \"UL\" }]", "{ element = \"UL\" }"),
       "10:13: \"landmarks\" in day must be an array, not a table"},
      {"an unknown field of the address", Changed("/day/{day}", "/day/{dya}"),
       "9:11: \"address\" in day has an unknown field \"{dya}\"; the fields are {day}, {month}, "
       "{year} and {month_name}, and {day:02} or {day:_2} for two digits with a zero or a blank "
       "(so {month:02}, {month:_2})"},
      {"a field that is not closed", Changed("/day/{day}", "/day/{day"),
       "9:11: \"address\" in day has a \"{\" of no field"},
      {"an address that is not a path", Changed("/day/{day}", "http://other.test/{day}"),
       "9:11: \"address\" in day must be a path on the site, starting with \"/\" or \"?\", "
       "without blanks, not \"http://other.test/{day}\""},
      {"a base address with a path", Changed("http://one.test", "http://one.test/x"),
       "6:11: \"address\" in channel must be \"http://\" or \"https://\" followed by a host and "
       "an optional port, not \"http://one.test/x\""},
      {"a setting outside the program's names",
       Changed("label = \"One\"", "label = \"One\"\naddress_setting = \"HOME\""),
       "6:19: \"address_setting\" in channel must be the name of a setting that starts with "
       "TVSCHED_ (capitals, digits and \"_\"), not \"HOME\""},
      {"the same channel twice",
       Changed("[day]",
               "[[channel]]\nid = \"1\"\nlabel = \"Two\"\naddress = \"http://two.test\"\n"
               "[day]"),
       "9:6: \"id\" in channel names the channel 1 again"},
      {"a field that no rule fills", Changed("await = [\"time\", \"title\"]", "when = \"titel\""),
       "14:8: \"when\" in day.rule names \"titel\", a field that no day rule fills"},
      {"a note of no field", Changed("[day]", "[item]\nnotes = [\"description\"]\n[day]"),
       "9:10: \"notes\" in item names \"description\", a field that no day rule fills"},
      {"the page text without a page", Changed("[day]", "[item]\nnotes = [\"page\"]\n[day]"),
       "9:10: \"notes\" in item names \"page\", but the definition has no [page]"},
      {"a day rule that fills the page text", Changed("\"time\", \"title\"", "\"page\""),
       "14:10: \"await\" in day.rule names \"page\", the text of the telecast's own page, which "
       "no day rule fills"},
      {"a field name in capitals", Changed("\"time\", \"title\"", "\"Time\""),
       "14:10: \"await\" in day.rule must be a field's name (lower-case letters, digits and "
       "\"_\"), not \"Time\""},
      {"a text for an element rule", Changed("await = [\"time\", \"title\"]", "put = \"title\""),
       "14:7: \"put\" in day.rule is for a text rule; an element has no text"},
      {"attributes of a text", Changed("element = \"LI\"", "text = \"any\"\nclass = \"x\""),
       "14:9: \"class\" in day.rule is for an element, not a text"},
      {"an element and a text", Changed("element = \"LI\"", "element = \"LI\"\ntext = \"any\""),
       "12:1: day.rule takes \"element\" or \"text\", not both"},
      {"a rule that matches nothing", Changed("element = \"LI\"\n", ""),
       "12:1: day.rule needs \"element\" or \"text\""},
      {"a word that the key does not take", Changed("element = \"LI\"", "text = \"every\""),
       "13:8: \"text\" in day.rule must be \"any\" or \"clock\", not \"every\""},
      {"an element's name with a blank", Changed("\"LI\"", "\"L I\""),
       "13:11: \"element\" in day.rule must be an element's name (letters, digits and \"-\") or "
       "\"*\", not \"L I\""},
      {"no landmark", Changed("[{ element = \"UL\" }]", "[]"),
       "10:13: \"landmarks\" in day must name at least one landmark"},
      {"an unknown zone", Changed("[day]", "[time]\nzone = \"Mars/Olympus\"\n[day]"),
       "9:8: \"zone\" in time names no zone that the system knows: \"Mars/Olympus\""},
      {"a separator that is not there",
       kGood + std::string("[page]\nlandmarks = [{ element = \"P\" }]\n[[page.rule]]\n"
                           "element = \"BR\"\nseparate = true\n"),
       "17:1: page.rule separates texts, but [page] has no \"separator\""},
      {"a page rule for a text",
       kGood + std::string("[page]\nlandmarks = [{ element = \"P\" }]\n[[page.rule]]\n"
                           "text = \"any\"\n"),
       "18:8: \"text\" in page.rule cannot match a text here; name an element"},
      {"a page's unknown form of links",
       kGood + std::string("[page]\nlinks = \"relative\"\nlandmarks = [{ element = \"P\" }]\n"),
       "16:9: \"links\" in page must be \"path\" or \"address\", not \"relative\""},
  };
  for (const auto& c : kCases) {
    const Result<SiteDefinition> read = ReadText(c.text);
    ASSERT_FALSE(read) << c.what;
    EXPECT_EQ(read.error(), std::string("/sites/test.toml:") + c.error) << c.what;
  }
}

TEST(DefinitionFileTest, FieldsAreNumberedAsTheyAreFirstNamed) {
  const Result<SiteDefinition> site =
      ReadText(Changed("await = [\"time\", \"title\"]", "await = [\"time\", \"genre\", \"year\"]") +
               "[[day.rule]]\nelement = \"EM\"\nwhen = \"year\"\nset = { genre = \"title\" }\n"
               "[item]\nnotes = [[\"year\", \"genre\"], \"title\"]\n");
  ASSERT_TRUE(site) << site.error();
  EXPECT_EQ(site->fields,
            (std::vector<std::string>{"time", "title", "link", "page", "genre", "year"}));
  EXPECT_EQ(site->day.rules[0].await, (std::vector<std::size_t>{0, 4, 5}));
  EXPECT_EQ(site->day.rules[1].when, 5u);
  EXPECT_EQ(site->notes, (std::vector<std::vector<std::size_t>>{{5, 4}, {1}}));
}

}  // namespace
}  // namespace tvsched
