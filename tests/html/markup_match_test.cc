#include "html/markup_match.h"

#include <gtest/gtest.h>

#include "html/html_engine.h"

namespace tvsched {
namespace {

// The first node of the page's body.
DomNode First(std::string_view html) { return ParseHtml(html).FirstChild(); }

TEST(MarkupMatchTest, ElementsByTheirUpperCaseNameAndTextNodes) {
  const struct {
    const char* html;
    const char* name;
    bool element;
    bool text;
  } kCases[] = {
      {"<table><tr><td>x</td></tr></table>", "TABLE", true, false},
      {"<div>x</div>", "DIV", true, false},
      {"<div>x</div>", "div", false, false},
      {"<DiV>x</DiV>", "DIV", true, false},
      {"<my-tag>x</my-tag>", "MY-TAG", true, false},  // a tag the engine does not know
      {"<my-tag>x</my-tag>", "MY", false, false},
      {"<h4>x</h4>", "H", false, false},
      {"plain", "#text", false, true},
  };
  for (const auto& c : kCases) {
    const DomNode node = First(c.html);
    ASSERT_FALSE(node.empty()) << c.html;
    EXPECT_EQ(IsElement(node, c.name), c.element) << c.html << " " << c.name;
    EXPECT_EQ(IsText(node), c.text) << c.html;
    // A name looked up once names the same nodes, and a table by tag holds them.
    const NodeNameKey key(c.name);
    EXPECT_EQ(key.Names(node), NodeNameIs(node, c.name)) << c.html << " " << c.name;
    if (key.Names(node)) {
      EXPECT_TRUE(key.MayName(NodeTag(node))) << c.html << " " << c.name;
    }
    EXPECT_EQ(NodeTag(node) == kTextTag, c.text) << c.html;
  }
  EXPECT_FALSE(IsText(DomNode()));
  EXPECT_FALSE(IsElement(DomNode(), "DIV"));
}

// "программа" in UTF-8 as a page writes it, and in CP1251 as the readers compare it.
constexpr const char* kUtf8Programme =
    "\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0\xBC\xD0\xB0";
constexpr const char* kNarrowProgramme = "\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0";

TEST(MarkupMatchTest, AnAttributeIsComparedWholeInItsNarrowForm) {
  const struct {
    std::string html;
    const char* text;
    bool narrowMatch;   // ClassIs / AttributeIs
    bool writtenMatch;  // AttributeValueIs
  } kCases[] = {
      {"<div class=\"listing2\">x</div>", "listing2", true, true},
      {"<div class=\"Listing2\">x</div>", "listing2", false, false},     // values keep their case
      {"<div CLASS=\"listing2\">x</div>", "listing2", true, true},       // names do not
      {"<div class=\"row2 lastrow\">x</div>", "row2", false, false},     // several classes: the
      {"<div class=\"row2 lastrow\">x</div>", "lastrow", false, false},  // attribute is one text
      {"<div class=\"row2 lastrow\">x</div>", "row2 lastrow", true, true},
      {"<div class=\" row2\">x</div>", "row2", false, false},
      {"<div class=\"a&amp;b\">x</div>", "a&b", true, true},  // entities are decoded
      {"<div>x</div>", "listing2", false, false},             // a missing attribute is empty
      {"<div>x</div>", "", true, true},
      {"<div class=\"\">x</div>", "", true, true},
      {std::string("<div class=\"") + kUtf8Programme + "\">x</div>", kNarrowProgramme, true, false},
      {std::string("<div class=\"") + kUtf8Programme + "\">x</div>", kUtf8Programme, false, true},
      // A letter CP1251 lacks is compared as its close letter, or "?" where there is none.
      {"<div class=\"v\xC3\xB6tes\">x</div>", "votes", true, false},
      {"<div class=\"\xE6\x97\xA5\">x</div>", "?", true, false},
  };
  for (const auto& c : kCases) {
    const DomNode node = First(c.html);
    ASSERT_TRUE(IsElement(node, "DIV")) << c.html;
    EXPECT_EQ(ClassIs(node, c.text), c.narrowMatch) << c.html << " " << c.text;
    EXPECT_EQ(AttributeIs(node, "class", c.text), c.narrowMatch) << c.html << " " << c.text;
    EXPECT_EQ(ClassOf(node) == c.text, c.narrowMatch) << c.html << " " << c.text;
    EXPECT_EQ(AttributeValueIs(node, "class", c.text), c.writtenMatch) << c.html << " " << c.text;
  }
}

TEST(MarkupMatchTest, AnHrefIsComparedAsTheEngineReportsIt) {
  const DomNode relative = First("<a HREF=\"/shows/x/\">x</a>");
  EXPECT_TRUE(AttributeIs(relative, "href", "about:/shows/x/"));
  EXPECT_FALSE(AttributeIs(relative, "href", "/shows/x/"));
  EXPECT_TRUE(AttributeIs(relative, "HREF", "about:/shows/x/"));
  const DomNode whole = First("<a href=\"http://x.test/\">x</a>");
  EXPECT_TRUE(AttributeIs(whole, "href", "http://x.test/"));
}

TEST(MarkupMatchTest, IdsAndOtherAttributes) {
  const DomNode node = First("<select id=\"tvguide\" name=\"channel\">x</select>");
  EXPECT_TRUE(IdIs(node, "tvguide"));
  EXPECT_FALSE(IdIs(node, "channel"));
  EXPECT_TRUE(AttributeIs(node, "name", "channel"));
  EXPECT_FALSE(ClassIs(node, "tvguide"));
  // A text node has no attributes.
  const DomNode text = First("x");
  EXPECT_TRUE(ClassIs(text, ""));
  EXPECT_FALSE(IdIs(text, "x"));
}

}  // namespace
}  // namespace tvsched
