/*
 * Runs small pages through AnnounceVisitor and checks what it leaves in an Announce. Walk drives
 * the visitor, which sorts the texts into list and brief, and puts rating, votes and poster into
 * fields of their own. Reading starts at the UL of class enum and the brief block takes over from
 * the list, so the order of the blocks in the page decides where a text lands.
 */
#include "operator/announce_reader.h"

#include <gtest/gtest.h>

#include "html/html_engine.h"

namespace tvsched {
namespace {

TEST(AnnounceReaderTest, JoinsTextsByWhatStandsBetweenThem) {
  // The line break belongs to the gap before a text, not to its end. After the list a brief of "B"
  // becomes "\nB", while an IMG before "First" takes that break away.
  const struct {
    const char* name;
    const char* html;
    const char* list;
    const char* brief;
    bool understood;  // the walk reached the brief block
  } kCases[] = {
      {"B and IMG run on, others break, the brief gets the texts after its DIV",
       "<p>not read</p><div><ul class=enum><li>Year: <b>2010</b></li><li>Drama</li></ul>"
       "<div class=brief><img src=x>First<p>Second</p></div></div>",
       "Year: 2010\nDrama", "First\nSecond", true},
      {"a SPAN and the rating DIV swallow the next text",
       "<div><ul class=enum><li>A</li></ul><span>gone</span><p>B</p>"
       "<div id=rating class=brief>gone too</div><div class=brief>C</div></div>",
       "A\nB", "\nC", true},
      {"the brief starts with a line break when a text came before it",
       "<div><ul class=enum><li>A</li></ul><div class=brief>B</div></div>", "A", "\nB", true},
      {"an HR ends the page",
       "<div><ul class=enum><li>A</li></ul><div class=brief>B<hr>C</div></div>", "A", "\nB", true},
      {"an empty brief block", "<div><ul class=enum><li>A</li></ul><div class=brief></div></div>",
       "A", "", true},
      {"the first node above the list's level ends the page",
       "<div><div><ul class=enum><li>A</li></ul></div><div class=brief>B</div></div>", "A", "",
       false},
      {"the brief block renamed",
       "<div><ul class=enum><li>A</li></ul><div class=summary>B</div></div>", "A\nB", "", false},
      {"no enum list, nothing read", "<div class=brief>B</div><ul class=other><li>x</li></ul>", "",
       "", false},
  };
  for (const auto& c : kCases) {
    // The visitor writes into this object, so it is declared first and made anew for every case;
    // texts of one page would otherwise run into the next.
    Announce announce;
    AnnounceVisitor visitor(announce);
    Walk(ParseHtml(c.html), visitor);
    EXPECT_EQ(announce.list, c.list) << c.name;
    EXPECT_EQ(announce.brief, c.brief) << c.name;
    // An HR comes after the brief block was reached, so the page still counts as understood; a
    // brief block with another class does not, and its text goes to the list.
    EXPECT_EQ(announce.understood, c.understood) << c.name;
  }
}

TEST(AnnounceReaderTest, KeepsTheRatingTheVotesAndThePosterBesideTheTexts) {
  // The rating and the votes are the text that comes next after their tag. When a SPAN of votes
  // stands between the rating DIV and "8.4", the SPAN takes "(1)", the rating stays empty and
  // "8.4" falls into the list. Of two images in the brief the first is the poster.
  const struct {
    const char* name;
    const char* html;
    const char* rating;
    const char* votes;
    const char* poster;
    const char* list;
  } kCases[] = {
      {"as the operator's pages hold them",
       "<div><ul class=enum><li>A</li></ul><div id=rating>8.4</div>"
       "<span class=votes>(312 votes)</span><div class=brief><img src='/img/1.jpg' alt=''>"
       "<p>B</p><img src=/img/2.jpg></div></div>",
       "8.4", "(312 votes)", "/img/1.jpg", "A"},
      {"only the text right after them, only a SPAN of class votes, only an image of the brief",
       "<div><img src=/logo.gif><ul class=enum><li>A</li></ul><img src=/list.gif>"
       "<div id=rating><span class=votes>(1)</span>8.4</div><span class=other>gone</span>"
       "<p>C</p><div class=brief>B</div></div>",
       "", "(1)", "", "A\n8.4\nC"},
      {"none of them", "<div><ul class=enum><li>A</li></ul><div class=brief>B</div></div>", "", "",
       "", "A"},
  };
  for (const auto& c : kCases) {
    Announce announce;
    AnnounceVisitor visitor(announce);
    Walk(ParseHtml(c.html), visitor);
    EXPECT_EQ(announce.rating, c.rating) << c.name;
    EXPECT_EQ(announce.votes, c.votes) << c.name;
    EXPECT_EQ(announce.poster, c.poster) << c.name;
    // The list is compared here too, to show that a rating or votes taken into their own field do
    // not appear among the texts as well.
    EXPECT_EQ(announce.list, c.list) << c.name;
  }
}

}  // namespace
}  // namespace tvsched
