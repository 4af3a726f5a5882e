/*
 * Parses small pages, walks them with a visitor that adds a listing for an option of the channel
 * selector, and checks how merging those listings into a table updates flags and names while
 * entries the page lacks keep theirs.
 */
#include "operator/channel_list_reader.h"

#include <gtest/gtest.h>

#include "html/html_engine.h"

namespace tvsched {
namespace {

TEST(ChannelListReaderTest, MarksAndNamesTheOfferedChannels) {
  ChannelTable table;
  table.EntryFor("3460") = {"old", Disabled};
  table.EntryFor("1000") = {"kept", NoAnnounces};
  std::vector<ChannelListing> listings;
  ChannelListVisitor visitor(listings);
  Walk(ParseHtml("<select name=other><option value=9>not this one</option></select>"
                 "<div><select name=channel>dropped<option value=3460>AXN SciFi</option>"
                 "<option>no value</option><option value=5>five</option>"
                 "<option value=5>again</option><option value=7></option>"
                 "<option value=\"8&#27;\">e&#27;[2Jight</option></select></div>"),
       visitor);
  // Six listings become six table entries by another route: the two options with value 5 share one
  // key, and 1000, which the page lacks, remains from before.
  EXPECT_EQ(listings.size(), 6u);
  MarkOfferedChannels(listings, table);
  EXPECT_EQ(table.size(), 6u);
  EXPECT_EQ(table["8"].name, "e[2Jight");  // a page's control characters stay out of the table
  EXPECT_EQ(table["3460"].flags, Disabled | OnSite);
  EXPECT_EQ(table["3460"].name, "AXN SciFi");
  EXPECT_EQ(table[""].flags, OnSite);  // the option without a value, whose text is dropped
  EXPECT_EQ(table[""].name, "");
  EXPECT_EQ(table["5"].name, "again");
  EXPECT_EQ(table["7"].flags, OnSite);  // a channel the page does not name stays unnamed
  EXPECT_EQ(table["7"].name, "");
  EXPECT_EQ(table["1000"].flags, NoAnnounces);
  EXPECT_EQ(table["1000"].name, "kept");
}

TEST(ChannelListReaderTest, TheWalkEndsWhenTheSelectorIsLeft) {
  std::vector<ChannelListing> listings;
  ChannelListVisitor visitor(listings);
  Walk(ParseHtml("<select name=channel><option value=1>one</option></select>"
                 "<select name=channel><option value=2>two</option></select>"),
       visitor);
  // The second selector is a sibling of the first, so its option lies past the end of the walk.
  // The assert stops the test here because the next lines index element 0.
  ASSERT_EQ(listings.size(), 1u);
  EXPECT_EQ(listings[0].id, "1");
  EXPECT_EQ(listings[0].name, "one");
}

}  // namespace
}  // namespace tvsched
