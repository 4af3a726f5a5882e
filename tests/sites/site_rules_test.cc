// The words of the definitions that the built-in ones leave unused, read on small pages.

#include "sites/site_rules.h"

#include <gtest/gtest.h>

#include "sites/definition_file.h"
#include "sites/site_test_support.h"

namespace tvsched {
namespace {

// Puts `day` straight after the address of [day], so its leading keys fall into that table and
// must come before the first [[day.rule]]; `more` follows for a [page] table. EXPECT_TRUE does not
// stop the test, so a definition that fails to read is replaced by an empty one.
SiteDefinition Definition(const std::string& day, const std::string& more = "") {
  const std::string text =
      "name = \"Test\"\n[[channel]]\nid = \"1\"\nlabel = \"One\"\naddress = \"http://one.test\"\n"
      "[day]\naddress = \"/\"\n" +
      day + more;
  Result<SiteDefinition> site = ReadSiteDefinition(text, {"test", "test", "test.toml"});
  EXPECT_TRUE(site) << site.error();
  return site ? std::move(*site) : SiteDefinition{};
}

TEST(SiteDayRulesTest, MatchesAttributesNamesAndEnds) {
  const SiteDefinition site = Definition(R"(block = { element = "UL", class = "list" }
landmarks = [{ element = "UL", class = "list" }]
[[day.rule]]
element = "LI"
set = { time = "data-time" }
[[day.rule]]
element = ["B", "STRONG"]
await = ["title"]
[[day.rule]]
element = "SPAN"
attribute = { "data-kind" = "genre" }
await = ["genre"]
[[day.rule]]
element = "I"
keep = true
[[day.rule]]
element = "HR"
end = true
)");
  const struct {
    const char* what;
    const char* html;
    const char* telecasts;
  } kCases[] = {
      {"a time from an attribute opens a telecast",
       "<ul class=\"list\"><li data-time=\"06:00\"><b>One</b><span data-kind=\"genre\">Drama</span>"
       "</li><li data-time=\"07:00\"><strong>Two</strong><span data-kind=\"x\">No</span></li></ul>",
       "06:00|One|Drama\n07:00|Two|\n"},
      {"a kept marker waits past an element",
       "<ul class=\"list\"><li data-time=\"06:00\"><b><i></i>Kept</b></li>"
       "<li data-time=\"07:00\"><b><em></em>Lost</b></li></ul>",
       "06:00|Kept|\n07:00||\n"},
      {"nothing after an ending element is read",
       "<ul class=\"list\"><li data-time=\"06:00\"><b>One</b></li><hr>"
       "<li data-time=\"07:00\"><b>Two</b></li></ul>",
       "06:00|One|\n"},
      {"outside the blocks no rule applies",
       "<li data-time=\"05:00\"><b>Before</b></li><ul class=\"list\">"
       "<li data-time=\"06:00\"></li></ul><li data-time=\"07:00\">After</li>",
       "06:00||\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TelecastLines(site, c.html, {"time", "title", "genre"}), c.telecasts) << c.what;
  }
}

TEST(SiteDayRulesTest, AWhenRuleLooksAtTheNextFieldToBeFilled) {
  // At the text Title the next field is title, so the `when` rule does not apply and title is
  // filled. At Note the next field is note, so the rule applies and sends the text to extra. The
  // last rule keeps the wait across B and I.
  const SiteDefinition site = Definition(R"(landmarks = [{ text = "clock" }]
[[day.rule]]
text = "clock"
put = "time"
await = ["title", "note"]
[[day.rule]]
text = "any"
when = "note"
put = "extra"
[[day.rule]]
element = "*"
keep = true
)");
  // The text 7:15 Only begins with a clock, so it opens a second telecast and goes whole into
  // time.
  EXPECT_EQ(
      TelecastLines(site, "06:00<b>Title</b><i>Note</i>7:15 Only", {"time", "title", "extra"}),
      "06:00|Title|Note\n7:15 Only||\n");
}

TEST(LandmarkTest, APageHoldsTheLandmarksItHasWhereverTheReadingEnds) {
  const SiteDefinition site = Definition(R"(landmarks = [
  { element = "TABLE", id = "listing" },
  { element = "DIV", class = "footer" },
  { text = "clock" },
]
[[day.rule]]
element = "HR"
end = true
)",
                                         R"([page]
block = { element = "DIV", class = "text" }
texts = "first"
landmarks = [{ element = "DIV", class = "text" }, { element = "P", class = "end" }]
)");
  // Bit n stands for landmark n of the list, counted from 0: the table (bit 0) and the clock text
  // (bit 2) give 0b101. HR ends the day's rules and First completes the page text, yet the
  // landmarks behind them still set their bits.
  const struct {
    const char* html;
    std::uint32_t day;
    std::uint32_t page;
  } kCases[] = {
      {"<table id=\"listing\"><tr><td>06:00</td></tr></table>", 0b101, 0},
      {"<hr><div class=\"footer\">x</div>", 0b010, 0},
      {"<div class=\"text\">First</div><p class=\"end\">x</p>", 0, 0b11},
      {"<div class=\"listing\">06:00</div>", 0b100, 0},
  };
  for (const auto& c : kCases) {
    SiteDayPage day;
    SiteDayVisitor dayVisitor(site, day);
    Walk(ParseHtml(c.html), dayVisitor);
    EXPECT_EQ(day.landmarks, c.day) << c.html;
    // The same HTML goes through both visitors, so a 0 also shows that the landmarks of [day] and
    // [page] are kept apart.
    SiteTelecastPage page;
    SitePageVisitor pageVisitor(*site.page, page);
    Walk(ParseHtml(c.html), pageVisitor);
    EXPECT_EQ(page.landmarks, c.page) << c.html;
  }
}

TEST(SitePageRulesTest, TheTextIsTakenFromTheStartToTheEndOfTheBlock) {
  const SiteDefinition site = Definition("landmarks = [{ element = \"UL\" }]\n", R"([page]
block = { element = "ARTICLE" }
start = { element = "H2" }
separator = " / "
landmarks = [{ element = "ARTICLE" }]
[[page.rule]]
element = ["BR", "P"]
separate = true
[[page.rule]]
element = "FOOTER"
end = true
)");
  // BR and P put the separator between texts, while B and the end of H2 add none, hence Twobold
  // and TitleOne. Before lies in the block but ahead of H2; an empty H2 still starts the reading.
  const struct {
    const char* what;
    const char* html;
    const char* text;
  } kCases[] = {
      {"from the start on, inside the block",
       "<p>Menu</p><article>Before<h2>Title</h2>One<br>Two<b>bold</b><p>Three</p></article>After",
       "TitleOne / Twobold / Three"},
      {"a rule ends the reading", "<article><h2></h2>One<footer>Foot</footer>Two</article>", "One"},
      {"no start, no text", "<article>Text</article>", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(PageTextOf(site, c.html), c.text) << c.what;
}

}  // namespace
}  // namespace tvsched
