#include "operator/announce_reader.h"

#include <gtest/gtest.h>

#include "page/html_engine.h"

namespace tvsched {
namespace {

TEST(AnnounceReaderTest, JoinsTextsByWhatStandsBetweenThem) {
  const struct {
    const char* name;
    const char* html;
    const char* list;
    const char* brief;
  } kCases[] = {
      {"B and IMG run on, others break, the brief gets the texts after its DIV",
       "<p>not read</p><div><ul class=enum><li>Year: <b>2010</b></li><li>Drama</li></ul>"
       "<div class=brief><img src=x>First<p>Second</p></div></div>",
       "Year: 2010\nDrama", "First\nSecond"},
      {"a SPAN and the rating DIV swallow the next text",
       "<div><ul class=enum><li>A</li></ul><span>gone</span><p>B</p>"
       "<div id=rating class=brief>gone too</div><div class=brief>C</div></div>",
       "A\nB", "\nC"},
      {"the brief starts with a line break when a text came before it",
       "<div><ul class=enum><li>A</li></ul><div class=brief>B</div></div>", "A", "\nB"},
      {"an HR ends the page",
       "<div><ul class=enum><li>A</li></ul><div class=brief>B<hr>C</div></div>", "A", "\nB"},
      {"the first node above the list's level ends the page",
       "<div><div><ul class=enum><li>A</li></ul></div><div class=brief>B</div></div>", "A", ""},
      {"no enum list, nothing read", "<div class=brief>B</div><ul class=other><li>x</li></ul>", "",
       ""},
  };
  for (const auto& c : kCases) {
    Announce announce;
    AnnounceVisitor visitor(announce);
    Walk(ParseHtml(c.html), visitor);
    EXPECT_EQ(announce.list, c.list) << c.name;
    EXPECT_EQ(announce.brief, c.brief) << c.name;
  }
}

}  // namespace
}  // namespace tvsched
