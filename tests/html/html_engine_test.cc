/*
 * Parses small pages with the HTML engine and checks the tree, the attributes and the decoded text
 * that come back. Most tests use the one-call ParseHtml, whose result is the BODY node, and walk
 * from there by first child and next sibling. One test drives an HtmlEngine through its reusable
 * download buffer, to check that a page in hand survives the next parse.
 */
#include "html/html_engine.h"

#include <gtest/gtest.h>

#include "support/outline.h"

namespace tvsched {
namespace {

TEST(HtmlEngineTest, TreeHoldsElementsAndTextOnly) {
  // The page opens with a byte order mark and holds a doctype, a head, a comment and blank runs
  // between tags, none of which may reach the tree. Blanks inside a text that has words do stay,
  // as " tail\n  " shows. The engine also adds the TBODY that the markup leaves out and writes tag
  // names in upper case, even for a tag it does not know.
  const DomNode root = ParseHtml(
      "\xEF\xBB\xBF<!DOCTYPE html>\n<html><head><title>T</title></head>\n<body>\n"
      "  <!-- a comment -->\n  <div class=\"a\">\n    <b>Bold</b> tail\n  </div>\n"
      "  <custom-Tag>x</custom-Tag><table><tr><td>cell</td></tr></table>\n</body></html>");
  EXPECT_EQ(Outline(root),
            "BODY\n"
            "  DIV\n"
            "    B\n"
            "      #text \"Bold\"\n"
            "    #text \" tail\n  \"\n"
            "  CUSTOM-TAG\n"
            "    #text \"x\"\n"
            "  TABLE\n"
            "    TBODY\n"
            "      TR\n"
            "        TD\n"
            "          #text \"cell\"\n");
}

TEST(HtmlEngineTest, AttributesAsABrowserFindsThem) {
  const DomNode root = ParseHtml(
      "<body><a HREF=\"/tv/x.xl?a=1&amp;b=2\" Class=\"row2 lastrow\">x</a>"
      "<a href=\"http://h/x\">y</a><a href=\"javascript:go()\">z</a><a href=\"\">e</a></body>");
  // The four links are written without blanks between them, so each step to the next sibling lands
  // on a link.
  const DomNode first = root.FirstChild();
  // A relative href is reported with "about:" in front, because the page has no address of its
  // own, and "&amp;" is decoded. Code that compares links must expect that prefix.
  EXPECT_EQ(AttributeText(first, "href"), "about:/tv/x.xl?a=1&b=2");
  EXPECT_EQ(AttributeText(first, "class"), "row2 lastrow");
  EXPECT_EQ(AttributeText(first, "CLASS"), "row2 lastrow");
  EXPECT_EQ(AttributeText(first, "id"), "");
  EXPECT_EQ(AttributeText(first.FirstChild(), "href"), "");  // a text node has none
  EXPECT_EQ(AttributeText(first.NextSibling(), "href"), "http://h/x");
  EXPECT_EQ(AttributeText(first.NextSibling().NextSibling(), "href"), "javascript:go()");
  // An empty href still resolves to the bare "about:", which tells it apart from a missing
  // attribute, reported as "".
  EXPECT_EQ(AttributeText(first.NextSibling().NextSibling().NextSibling(), "href"), "about:");
}

TEST(HtmlEngineTest, CodePagesOfThePage) {
  // "Привет" in UTF-8, CP1251 and CP866.
  EXPECT_EQ(NodeValue(ParseHtml("<p>\xD0\x9F\xD1\x80\xD0\xB8</p>").FirstChild().FirstChild()),
            "\xD0\x9F\xD1\x80\xD0\xB8");
  // The same text stored one byte to a letter: three bytes go in and six bytes of UTF-8 come out,
  // so callers see UTF-8 whatever the page used.
  EXPECT_EQ(NodeValue(ParseHtml("<p>\xCF\xF0\xE8</p>", CodePage::Ansi).FirstChild().FirstChild()),
            "\xD0\x9F\xD1\x80\xD0\xB8");
  EXPECT_EQ(NodeValue(ParseHtml("<p>\x8F\xE0\xA8</p>", CodePage::Oem).FirstChild().FirstChild()),
            "\xD0\x9F\xD1\x80\xD0\xB8");
  // Invalid UTF-8 becomes U+FFFD; a zero byte does not end the page.
  EXPECT_EQ(Outline(ParseHtml(std::string("<p>a\xFF"
                                          "b</p>\0<p>c</p>",
                                          20))),
            "BODY\n  P\n    #text \"a\xEF\xBF\xBD"
            "b\"\n  P\n    #text \"c\"\n");
}

TEST(HtmlEngineTest, PageHeldAcrossTheNextParseStaysIntact) {
  HtmlEngine engine;
  engine.DownloadBuffer() = "<p>first</p>";
  const DomNode first = engine.ParseDownload("UTF-8");
  // Overwrites the buffer that the first page was parsed from while its tree is still held. Nodes
  // that pointed into the buffer would now show the wrong text.
  engine.DownloadBuffer() = "<p>second</p>";
  const DomNode second = engine.ParseDownload("UTF-8");
  EXPECT_EQ(Outline(first), "BODY\n  P\n    #text \"first\"\n");
  EXPECT_EQ(Outline(second), "BODY\n  P\n    #text \"second\"\n");
}

TEST(HtmlEngineTest, AttributeAtPassesOverContentEditable) {
  // The attributes keep the order of the markup: id at 0, contenteditable at 1, title at 2.
  const DomNode root = ParseHtml("<body><div id=\"a\" contenteditable=\"true\" title=\"\"></div>");
  const AttributeCollection attributes = NodeAttributes(root.FirstChild());
  ASSERT_EQ(AttributeCount(attributes), 3);
  // The starting words show whether a call wrote its outputs: title's value must replace the old
  // text with "".
  std::string name = "untouched", value = "untouched";
  EXPECT_TRUE(AttributeAt(attributes, 1, name, value));  // names come lower-cased
  EXPECT_EQ(name, "contenteditable");
  EXPECT_TRUE(AttributeAt(attributes, 2, name, value));
  EXPECT_EQ(value, "");
  // An index equal to the count is past the end and gives false, so a loop can stop on the result.
  EXPECT_FALSE(AttributeAt(attributes, 3, name, value));
  EXPECT_TRUE(NodeAttributes(ParseHtml("<p>t</p>").FirstChild().FirstChild()).empty());
}

}  // namespace
}  // namespace tvsched
