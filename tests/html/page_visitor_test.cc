/*
 * Walks small parsed pages and checks the order of the events a PageVisitor gets. TraceVisitor
 * turns the calls to Enter and Leave into one string, so a whole walk is compared with one
 * expected text, and it can answer false at a chosen event to end the walk there. InsideVisitor
 * writes down texts in the same way, to show how InsideElement follows a marked element.
 */
#include "html/page_visitor.h"

#include <gtest/gtest.h>

#include "html/html_engine.h"

namespace tvsched {
namespace {

// Records ">name@depth" on entering and "<name" on leaving, and ends the walk at the event
// named `stopAt` (">B" or "<B").
class TraceVisitor final : public PageVisitor {
 public:
  explicit TraceVisitor(std::string stopAt = "") : stopAt_(std::move(stopAt)) {}
  bool Enter(const DomNode& node, std::int32_t depth) override {
    const std::string event = ">" + NodeName(node);
    // The event goes into the trace before it is compared, so the event that ends the walk is the
    // last one recorded.
    trace += event + "@" + std::to_string(depth) + " ";
    return event != stopAt_;
  }
  bool Leave(const DomNode& node, std::int32_t) override {
    const std::string event = "<" + NodeName(node);
    trace += event + " ";
    return event != stopAt_;
  }
  std::string trace;

 private:
  std::string stopAt_;
};

TEST(PageVisitorTest, EntersEachNodeBeforeItsChildrenAndLeavesItAfterThem) {
  const DomNode root = ParseHtml("<div><p><b>x</b></p><i></i></div><span></span>");
  TraceVisitor visitor;
  EXPECT_TRUE(Walk(root, visitor));
  EXPECT_EQ(visitor.trace,
            ">BODY@0 >DIV@1 >P@2 >B@3 >#text@4 <#text <B <P >I@2 <I <DIV >SPAN@1 <SPAN <BODY ");
}

TEST(PageVisitorTest, AFalseAnswerEndsTheWholeWalk) {
  const DomNode root = ParseHtml("<div><p><b>x</b></p><i></i></div><span></span>");
  // Stopping at "<BODY" gives the same trace as a full walk, so there the false result of Walk is
  // what tells the two apart. Stopping at ">B" shows that elements already entered are not left.
  const struct {
    const char* stopAt;
    const char* trace;
  } kCases[] = {
      {">BODY", ">BODY@0 "},
      {">B", ">BODY@0 >DIV@1 >P@2 >B@3 "},
      {"<B", ">BODY@0 >DIV@1 >P@2 >B@3 >#text@4 <#text <B "},
      {"<DIV", ">BODY@0 >DIV@1 >P@2 >B@3 >#text@4 <#text <B <P >I@2 <I <DIV "},
      {"<BODY", ">BODY@0 >DIV@1 >P@2 >B@3 >#text@4 <#text <B <P >I@2 <I <DIV >SPAN@1 <SPAN <BODY "},
  };
  for (const auto& c : kCases) {
    TraceVisitor visitor(c.stopAt);
    EXPECT_FALSE(Walk(root, visitor)) << c.stopAt;
    EXPECT_EQ(visitor.trace, c.trace) << c.stopAt;
  }
}

TEST(PageVisitorTest, EdgesOfTheWalk) {
  TraceVisitor bodyOnly;
  EXPECT_TRUE(Walk(ParseHtml("<body>  <!-- only a comment -->  </body>"), bodyOnly));
  EXPECT_EQ(bodyOnly.trace, ">BODY@0 <BODY ");

  TraceVisitor none;
  EXPECT_FALSE(Walk(DomNode(), none));
  EXPECT_EQ(none.trace, "");

  // A walk from an inner node stays inside it.
  TraceVisitor inner;
  // Depth counts on from the third argument: the DIV is at 5 and its P at 6.
  EXPECT_TRUE(Walk(ParseHtml("<div><p></p></div><span></span>").FirstChild(), inner, 5));
  EXPECT_EQ(inner.trace, ">DIV@5 >P@6 <P <DIV ");
}

// Marks the first DIV and records the texts met inside it, whatever its nesting.
class InsideVisitor final : public PageVisitor {
 public:
  bool Enter(const DomNode& node, std::int32_t) override {
    // marked_ stays set after the DIV is left, so the later DIV around g is not marked and g gets
    // a minus.
    if (!div_.inside() && !marked_ && NodeName(node) == "DIV") {
      div_.Mark(node);
      marked_ = true;
    }
    if (NodeName(node) == "#text") texts += (div_.inside() ? "+" : "-") + NodeValue(node) + " ";
    return true;
  }
  bool Leave(const DomNode& node, std::int32_t) override {
    // Leaving the DIV around c adds no bar, as it is not the marked node; the bar comes after e.
    if (div_.Leaving(node)) texts += "| ";
    return true;
  }
  std::string texts;

 private:
  InsideElement div_;
  bool marked_ = false;
};

TEST(PageVisitorTest, InsideElementFollowsTheMarkedElementOnly) {
  InsideVisitor visitor;
  Walk(ParseHtml("a<div>b<div>c</div>d<p>e</p></div>f<div>g</div>"), visitor);
  EXPECT_EQ(visitor.texts, "-a +b +c +d +e | -f -g ");
}

TEST(PageVisitorTest, AParentIsTheElementThatHoldsTheNode) {
  const DomNode root = ParseHtml("<ul><li>x</li></ul>");
  const DomNode item = root.FirstChild().FirstChild();
  EXPECT_EQ(NodeName(item.Parent()), "UL");
  EXPECT_EQ(NodeName(item.Parent().Parent()), "BODY");
  EXPECT_TRUE(root.Parent().empty());
}

}  // namespace
}  // namespace tvsched
