#include "sites/site_catalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tvsched {
namespace {

// A definition of the channel `id`.
std::string DefinitionOf(const std::string& id) {
  return "name = \"Own " + id + "\"\n[[channel]]\nid = \"" + id +
         "\"\nlabel = \"Own\"\naddress = \"http://own.test\"\n[day]\naddress = \"/\"\n"
         "landmarks = [{ element = \"UL\" }]\n";
}

// "key source" of each definition, in order.
std::vector<std::string> Listed(const SiteDefinitions& sites) {
  std::vector<std::string> listed;
  for (const auto& site : sites) listed.push_back(site->key + " " + site->source);
  return listed;
}

TEST(SiteCatalogTest, WithoutAFolderTheBuiltInSitesInTheirOrder) {
  const TempDir dir;
  for (const SitesFolder& folder : {SitesFolder{}, SitesFolder{dir.File("none"), false}}) {
    const Result<SiteDefinitions> sites = SitesInUse(folder);
    ASSERT_TRUE(sites) << sites.error();
    EXPECT_EQ(Listed(*sites), (std::vector<std::string>{"spti built in", "universal built in",
                                                        "hallmark built in", "firstch built in"}));
  }
}

TEST(SiteCatalogTest, AUsersFileReplacesTheBuiltInOneOfItsNameOrAddsASite) {
  const TempDir dir;
  dir.Write("hallmark.toml", DefinitionOf("3375"));
  dir.Write("zz.toml", DefinitionOf("2"));
  dir.Write("aa.toml", DefinitionOf("1"));
  dir.Write("notes.txt", "not a definition");
  std::filesystem::create_directory(dir.File("folder.toml"));

  const Result<SiteDefinitions> sites = SitesInUse({dir.File(""), true});

  ASSERT_TRUE(sites) << sites.error();
  EXPECT_EQ(Listed(*sites),
            (std::vector<std::string>{"spti built in", "universal built in",
                                      "hallmark " + dir.File("hallmark.toml"), "firstch built in",
                                      "aa " + dir.File("aa.toml"), "zz " + dir.File("zz.toml")}));
  EXPECT_EQ((*sites)[2]->name, "Own 3375");
}

TEST(SiteCatalogTest, AFaultOfAFileOrOfTheFolderIsTheError) {
  const TempDir dir;
  dir.Write("bad.toml", DefinitionOf("1") + "[item]\nnote = []\n");
  dir.Write("good.toml", DefinitionOf("2"));
  const Result<SiteDefinitions> bad = SitesInUse({dir.File(""), false});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(),
            dir.File("bad.toml") + ":10:1: unknown key \"note\" in item (it takes notes)");

  const Result<SiteDefinitions> missing = SitesInUse({dir.File("none"), true});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "cannot read the site definitions in " + dir.File("none") +
                                 ": No such file or directory");

  EXPECT_EQ(ReadSiteFile(dir.File("none.toml")).error(),
            "cannot read " + dir.File("none.toml") + ": No such file or directory");
  EXPECT_EQ(ReadSiteFile(dir.File("")).error(), "cannot read " + dir.File("") + ": Is a directory");
  EXPECT_EQ(ReadSiteFile(dir.File("good.toml"))->key, "good");
}

}  // namespace
}  // namespace tvsched
