#include "html/parse_limits.h"

#include <gtest/gtest.h>

#include "html/html_engine.h"
#include "support/outline.h"

namespace tvsched {
namespace {

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  text.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

class DepthRecurser final : public PageVisitor {
 public:
  bool Enter(const DomNode& node, std::int32_t depth) override {
    if (depth > maxDepth) maxDepth = depth;
    ++nodes;
    if (NodeName(node) == "#text") {
      lastText = NodeValue(node);
      textBytes += lastText.size();
    }
    return true;
  }
  std::int32_t maxDepth = 0;
  int nodes = 0;
  std::string lastText;
  std::size_t textBytes = 0;
};

TEST(ParserLimitsTest, PagesWithinTheLimitsAreLeftAlone) {
  const std::string kPages[] = {
      Repeat("<li>item", 10000),
      "<ul>" + Repeat("<li><p>para", 5000) + "</ul>",
      "<table>" + Repeat("<tr><td>a<td>b", 5000) + "</table>",
      "<select>" + Repeat("<option>o", 10000) + "</select>",
      Repeat("<p>para", 10000) + Repeat("<br><img src=x><hr>", 1000),
      "<script>" + Repeat("<div>", 10000) + "</script>" + Repeat("<a href=x>l", 5000),
      "<!--" + Repeat("<div>", 10000) + "-->" + Repeat("<h1>a<h2>b", 3000),
      "<svg>" + Repeat("<rect/>", 10000) + "</svg>",
      Repeat("<div>", 400) + "deep" + Repeat("</div>", 400),
  };
  for (const std::string& page : kPages) {
    std::string trimmed;
    EXPECT_FALSE(TrimToParserLimits(page, trimmed)) << page.substr(0, 40);
  }
}

TEST(ParserLimitsTest, StartTagsBeyondTheDepthGoWithTheirEndTags) {
  std::string trimmed;
  const std::string page = "<b>" + Repeat("<div>", 3) + "x" + Repeat("</div>", 3) + "y</b>";
  ASSERT_TRUE(TrimToParserLimits(page, trimmed, ParserLimits{2, 256}));
  EXPECT_EQ(trimmed, "<b><div>x</div>y</b>");
}

TEST(ParserLimitsTest, AttributesBeyondTheLimitAreCut) {
  std::string trimmed;
  ASSERT_TRUE(TrimToParserLimits("<p a=1 b='2' c=\"3\" d>t</p>", trimmed, ParserLimits{400, 2}));
  EXPECT_EQ(trimmed, "<p a=1 b='2'  >t</p>");
}

// Pages built to make the parser slow or its tree deep end with a tree of bounded depth.
TEST(ParserLimitsTest, HostilePagesGiveABoundedTree) {
  const std::string kPages[] = {
      Repeat("<div>", 1000000) + "bottom",
      Repeat("<div>x", 200000),
      Repeat("<span><b><i>", 100000) + "bottom",
      Repeat("<table><tr><td>", 100000) + "bottom",
  };
  for (const std::string& page : kPages) {
    DepthRecurser depth;
    Walk(ParseHtml(page), depth);
    EXPECT_LE(depth.maxDepth, 512) << page.substr(0, 40);
    EXPECT_GT(depth.nodes, 400) << page.substr(0, 40);
  }
}

// A parser opens every formatting element left unclosed once more in each paragraph after it;
// with distinct attributes there is no end to how many it keeps, and the tree would grow with
// the square of the page.
TEST(ParserLimitsTest, FormattingElementsLeftOpenAreBounded) {
  std::string page;
  for (int i = 0; i < 3000; ++i) page += "<p><b id=" + std::to_string(i) + ">x";
  DepthRecurser tree;
  Walk(ParseHtml(page), tree);
  EXPECT_LT(tree.nodes, 3000 * 12);
  EXPECT_EQ(tree.lastText, "x");
}

// A formatting element closed around a block (by its end tag, or by a new link) leaves the block
// open and the rest of the page inside it; one closed with the link it is in is opened again
// outside it; the end tag of an inline element closes nothing across a block. Such pages nest as
// deep as they are long.
TEST(ParserLimitsTest, BlocksLeftOpenByFormattingElementsAreBounded) {
  const std::string kPages[] = {
      Repeat("<a><b><div>x</a>", 20000),         Repeat("<a href=1><div>x", 20000),
      Repeat("<b><p>x</b><i><div>y</i>", 20000), Repeat("<a><b>x</a>", 20000),
      Repeat("<span><div>x</span>", 20000),      Repeat("<font><ul><li>x</font>", 20000),
  };
  for (const std::string& page : kPages) {
    DepthRecurser tree;
    Walk(ParseHtml(page), tree);
    EXPECT_LE(tree.maxDepth, 512) << page.substr(0, 40);
    EXPECT_EQ(tree.textBytes, 20000u * (page.find('y') == std::string::npos ? 1 : 2))
        << page.substr(0, 40);  // every text stays
  }
}

TEST(ParserLimitsTest, FormattingElementsThatCloseOrRepeatAreLeftAlone) {
  const std::string kPages[] = {
      Repeat("<p><b>bold</b> <i>it</i> <a href=x>l</a> <font size=2>f</font>", 5000),
      Repeat("<p><b>x", 5000),                    // the same element, kept three times at most
      Repeat("<p><a href=1>a<a href=2>b", 5000),  // a link closes the one before it
      Repeat("<table><tr><td><b class=1><i class=2><u class=3>c</table>", 3000),
      "<p>" + Repeat("<b class=b><i class=i>", 5) + "deep" + Repeat("</i></b>", 5),
  };
  for (const std::string& page : kPages) {
    std::string trimmed;
    EXPECT_FALSE(TrimToParserLimits(page, trimmed)) << page.substr(0, 60);
  }
}

TEST(ParserLimitsTest, FormattingStartTagsBeyondTheLimitGoWithTheirEndTags) {
  std::string trimmed;
  ASSERT_TRUE(TrimToParserLimits("<p><b id=1><i id=2><u id=3>x</u></i></b><b id=4>y", trimmed,
                                 ParserLimits{400, 256, 2}));
  EXPECT_EQ(trimmed, "<p><b id=1><i id=2>x</i></b><b id=4>y");
}

TEST(ParserLimitsTest, ThePageBeyondTheNodeLimitIsCut) {
  std::string trimmed;
  const std::string page = "<div id=a class=b>" + Repeat("<p>x", 1000);
  ASSERT_TRUE(TrimToParserLimits(page, trimmed, ParserLimits{400, 256, 8, 101}));
  EXPECT_EQ(trimmed, "<div id=a class=b>" + Repeat("<p>x", 49) + "<p>");  // 3 + 49 * 2 + 1

  DepthRecurser tree;  // with the default limit, a million
  Walk(ParseHtml(Repeat("<p a=1>x", 400000)), tree);
  EXPECT_LT(tree.nodes, 700000);
  EXPECT_GT(tree.nodes, 600000);
}

TEST(ParserLimitsTest, ManyAttributesAndHugeTextsParse) {
  std::string attributes = "<p";
  for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=v";
  const DomNode many = ParseHtml(attributes + ">t</p>");
  EXPECT_EQ(AttributeCount(NodeAttributes(many.FirstChild())), 256);

  DepthRecurser text;
  Walk(ParseHtml("<p>" + std::string(5 << 20, 'x') + "</p>"), text);
  EXPECT_EQ(text.lastText.size(), 5u << 20);
}

}  // namespace
}  // namespace tvsched
