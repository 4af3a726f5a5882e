/*
 * Records the path of a recursive walk over a parsed page as text and compares it with the
 * expected one. The recording class appends each visited node with its depth and then tells the
 * walk whether to go on. Walk hands that answer back as its own result, so false means that the
 * walk was cut short or had no node to start from.
 */
#include "page/node_recursion.h"

#include <gtest/gtest.h>

#include "page/html_engine.h"

namespace tvsched {
namespace {

// Records "name@depth" for every visit and ends the walk at the node named `stopAt`.
class TraceRecurser : public BaseNodeRecurser {
 public:
  explicit TraceRecurser(std::string stopAt = "") : stopAt_(std::move(stopAt)) {}
  bool Visit(const DomNode& node, std::int32_t depth) override {
    const std::string name = NodeName(node);
    // The node is recorded before it is compared, so the node that ends the walk is the last one
    // in the trace.
    trace += name + "@" + std::to_string(depth) + " ";
    return name != stopAt_;
  }
  std::string trace;

 private:
  std::string stopAt_;
};

TEST(NodeRecursionTest, VisitsEachNodeBeforeItsChildrenInDocumentOrder) {
  const DomNode root = ParseHtml("<div><p><b>x</b></p><i></i></div><span></span>");
  TraceRecurser recurser;
  EXPECT_TRUE(recurser.Walk(root, 0));
  EXPECT_EQ(recurser.trace, "BODY@0 DIV@1 P@2 B@3 #text@4 I@2 SPAN@1 ");
}

TEST(NodeRecursionTest, AFalseVisitEndsTheWholeWalk) {
  const DomNode root = ParseHtml("<div><p><b>x</b></p><i></i></div><span></span>");
  const struct {
    const char* stopAt;
    const char* trace;
  } kCases[] = {
      {"BODY", "BODY@0 "},
      {"B", "BODY@0 DIV@1 P@2 B@3 "},
      {"#text", "BODY@0 DIV@1 P@2 B@3 #text@4 "},
      {"SPAN", "BODY@0 DIV@1 P@2 B@3 #text@4 I@2 SPAN@1 "},
  };
  for (const auto& c : kCases) {
    TraceRecurser recurser(c.stopAt);
    EXPECT_FALSE(recurser.Walk(root, 0)) << c.stopAt;
    EXPECT_EQ(recurser.trace, c.trace) << c.stopAt;
  }
}

TEST(NodeRecursionTest, EdgesOfTheWalk) {
  TraceRecurser bodyOnly;
  EXPECT_TRUE(bodyOnly.Walk(ParseHtml("<body>  <!-- only a comment -->  </body>"), 0));
  EXPECT_EQ(bodyOnly.trace, "BODY@0 ");

  TraceRecurser none;
  EXPECT_FALSE(none.Walk(DomNode(), 0));
  EXPECT_EQ(none.trace, "");

  // A walk from an inner node stays inside it.
  TraceRecurser inner;
  // The starting depth is only a number that the children count up from: 5 for the DIV gives 6 for
  // the P.
  EXPECT_TRUE(inner.Walk(ParseHtml("<div><p></p></div><span></span>").FirstChild(), 5));
  EXPECT_EQ(inner.trace, "DIV@5 P@6 ");
}

}  // namespace
}  // namespace tvsched
