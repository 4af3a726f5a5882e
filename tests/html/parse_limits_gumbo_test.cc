/*
 * Checks the counts of the pre-pass against the tree Gumbo really builds. ScanPage gives a depth
 * and a number of nodes from the page's text; GumboTreeSize parses the same page and has Measure
 * count the finished tree by the same rules. The first two tests use pages that need no cuts, so
 * both sides see the same text. The last one scans a page under tight limits, trims it, and
 * compares the scan with the tree of the trimmed text.
 */
#include <gtest/gtest.h>
#include <gumbo.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "html/parse_limits.h"
#include "html/parse_limits_scanner.h"

namespace tvsched {
namespace {

// One instance goes by reference through the whole recursion of Measure: depth keeps the greatest
// value met, nodes is a running sum.
struct TreeSize {
  std::size_t depth = 0;
  std::size_t nodes = 0;
};

// The namespace is compared as well because Gumbo gives an SVG title the same tag value as an HTML
// one.
bool IsTag(const GumboElement& element, std::initializer_list<GumboTag> tags) {
  return element.tag_namespace == GUMBO_NAMESPACE_HTML &&
         std::find(tags.begin(), tags.end(), element.tag) != tags.end();
}

// Whether the element was open among the parser's elements: void elements and foreign ones
// closed by "/>" never are.
bool WasOpen(const GumboElement& element) {
  if (IsTag(element,
            {GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BR,
             GUMBO_TAG_COL, GUMBO_TAG_EMBED, GUMBO_TAG_FRAME, GUMBO_TAG_HR, GUMBO_TAG_IMG,
             GUMBO_TAG_INPUT, GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK, GUMBO_TAG_META, GUMBO_TAG_PARAM,
             GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK, GUMBO_TAG_WBR})) {
    return false;
  }
  // The parsed element has no field for "/>", so it is read from the tag's source text. That text
  // points into the page, which therefore has to outlive the measuring. In HTML elements the slash
  // closes nothing, so for them it is not looked at.
  const std::string_view tag(element.original_tag.data, element.original_tag.length);
  return element.tag_namespace == GUMBO_NAMESPACE_HTML || !tag.ends_with("/>");
}

// Counts as the pre-pass does: the depth in open elements below html, head and body; the nodes
// from the page (elements, texts, comments, attributes) and the formatting elements the parser
// opens again, but not the other elements it adds on its own.
void Measure(const GumboNode* node, std::size_t depth, TreeSize& size) {
  // Texts, comments and CDATA have no children and no attributes, so they count as one and end the
  // recursion. Templates go on below, as Gumbo keeps them in the same element structure.
  if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) {
    ++size.nodes;
    return;
  }
  const GumboElement& element = node->v.element;
  const bool fromPage = !(node->parse_flags & GUMBO_INSERTION_BY_PARSER);
  if (fromPage || (node->parse_flags & GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT)) {
    ++size.nodes;
  }
  if (fromPage) size.nodes += element.attributes.length;
  // depth is this call's own copy, so raising it here affects the children and not the siblings.
  // An element the parser added still counts: in "<table><tr><td>a<td>b</table>" the implied TBODY
  // makes the depth 4, though it is not among the 6 nodes.
  if (!IsTag(element, {GUMBO_TAG_HTML, GUMBO_TAG_HEAD, GUMBO_TAG_BODY, GUMBO_TAG_FRAMESET}) &&
      WasOpen(element)) {
    size.depth = std::max(size.depth, ++depth);
  }
  for (unsigned i = 0; i < element.children.length; ++i) {
    Measure(static_cast<const GumboNode*>(element.children.data[i]), depth, size);
  }
}

TreeSize GumboTreeSize(std::string_view page) {
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
  TreeSize size;
  const GumboDocument& document = output->document->v.document;
  // Gumbo keeps the doctype as a flag of the document and not as a child, so the loop below would
  // miss it.
  if (document.has_doctype) ++size.nodes;
  for (unsigned i = 0; i < document.children.length; ++i) {
    Measure(static_cast<const GumboNode*>(document.children.data[i]), 0, size);
  }
  // The tree goes back with the options it was made with; size holds plain numbers and outlives
  // it.
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return size;
}

struct Page {
  const char* what;
  std::string html;
  // The texts of raw text elements: the pre-pass steps over them without counting them.
  std::size_t rawTexts = 0;
};

// Each page ends in markup, as the pre-pass counts no text after the last tag.
void ExpectTheTreeGumboBuilds(const Page& page) {
  SCOPED_TRACE(page.what);
  const prepass::PageScan scan = prepass::ScanPage(page.html, ParserLimits{});
  // With a cut the scan would describe another page than the one Gumbo gets. A failed assertion
  // leaves this helper alone, so the caller's loop goes on to the next page.
  ASSERT_TRUE(scan.cuts.empty());
  const TreeSize gumbo = GumboTreeSize(page.html);
  EXPECT_EQ(scan.depth, gumbo.depth);
  // For "<style>p{}</style>" the scan counts the element, rawTexts adds 1, and Gumbo has 2: the
  // element and its text.
  EXPECT_EQ(scan.nodes + page.rawTexts, gumbo.nodes);
}

// The parser opens the formatting elements closed around text again, in each new paragraph,
// each new list item, and after a formatting end tag took out an element between them.
TEST(PrepassGumboTest, FormattingElementsAsGumboReopensThem) {
  // Gumbo keeps at most three equal formatting elements to open again. In
  // "<p><b>1<b>2<b>3<b>4<p>y</p>" the first paragraph has four B and the second three, so the
  // depth is 5 and the nodes are 9 + 5 = 14. A different id makes a B count as another element.
  const Page kPages[] = {
      {"in each new paragraph", "<p><b><i>x<p>y<p>z</p>"},
      {"with their attributes", "<p><b id=1><i class=c>x<p>y</p>"},
      {"font around paragraphs", "<font color=red><p>a<p>b</p>"},
      {"in each new list item", "<ul><li><b>a<li>b</ul>"},
      {"in a definition list", "<dl><dt><b>a<dd>b</dl>"},
      {"as many as the limit keeps", "<p><b><i><u><s><em><strong><code><tt>x<p>y</p>"},
      {"after a misnested end tag", "<b><i>x</b>y</i>z<br>"},
      {"after a misnested end tag, in a paragraph", "<p><b><i>x</b>y<p>z</p>"},
      {"end tag across a block", "<b>x<p>y</b>z</p>"},
      {"end tag across a block, then a new one", "<b>x<p>y<b>z</b>w</p>"},
      {"after a heading closed inside", "<h1><b>x</h1>y</b>"},
      {"after a link the paragraph closed", "<p><a>x</p>y<br>"},
      {"a link closes the one before", "<a href=1>x<a href=2>y</a>"},
      {"a link across a block", "<a href=1><div>x<a href=2>y</a></div>"},
      {"a nobr closes the one before", "<nobr>x<nobr>y</nobr>"},
      {"a nobr in a new paragraph", "<nobr><p>a<nobr>b</p>"},
      {"Noah's Ark: three of four kept", "<p><b>1<b>2<b>3<b>4<p>y</p>"},
      {"Noah's Ark: three of five kept", "<p><b>1<b>2<b>3<b>4<b>5<p>y</p>"},
      {"Noah's Ark: others between", "<p><b>1<i>2<b>3<b>4<b>5<p>y</p>"},
      {"Noah's Ark: attributes differ", "<p><b>1<b>2<b id=x>3<b>4<p>y</p>"},
      {"kept inside a cell", "<table><tr><td><b>a<td>c</table><p>d</p>"},
      {"kept inside a caption", "<table><caption><b>x</caption><tr><td>y</table>"},
      {"kept inside an object", "<b><object><i>x</object>y</b>"},
      {"around a table", "<b><table><tr><td>x</table>y</b>"},
  };
  for (const Page& page : kPages) ExpectTheTreeGumboBuilds(page);
}

TEST(PrepassGumboTest, ElementsAsGumboNestsThem) {
  const Page kPages[] = {
      {"text", "x<br>"},
      {"blocks", "<div><p>x</p><div><div>y</div></div></div>"},
      {"an inline end tag across a block", "<span><div>x</span><br>y</div>"},
      {"table", "<table><tr><td>a<td>b</table>"},
      {"table with spaces", "<table> <tr> <td>x</td> </tr> </table>"},
      {"table without a row", "<table><td>a</td></table>x<br>"},
      {"text before a table's row", "<table>x<tr><td>y</table>"},
      {"lists", "<ul><li>a<li>b<ul><li>c</ul></ul><dl><dt>d<dd>e</dl>"},
      {"headings", "<h1>a<h2>b</h2>"},
      {"select", "<select><option>a<option>b<optgroup><option>c</select>"},
      {"button", "<button>a<button>b</button>"},
      {"paragraph in a button", "<button><p>x</button>"},
      {"ruby", "<ruby>a<rt>b<rp>c</ruby>"},
      {"template", "<template><b>x</b></template><p>y</p>"},
      {"svg", "<svg><g><rect/><circle></circle></g></svg>x<br>"},
      {"svg title", "<svg><title>t</title></svg><p>x</p>"},
      {"cdata in svg", "<svg><![CDATA[x<y]]></svg>"},
      {"math", "<math><mi>x</mi><mo>+</mo></math>"},
      {"formatting in math", "<math><mi><b>x</b></mi></math>"},
      {"void elements", "<p>a<br>b<img src=x>c<hr>d<input type=text><image src=y></p>"},
      {"comments and doctype", "<!DOCTYPE html><!--a--><p>x<!--b-->y</p>"},
      {"upper case", "<P><B>x<P>y</P>"},
      {"html, head and body", "<html><head></head><body class=a><p>x</body></html>"},
      {"script", "<script>if (a<b) x='<div>';</script>x<br>", 1},
      {"style", "<style>p{}</style>", 1},
      {"textarea", "<textarea><b>t</textarea>x<br>", 1},
      {"title", "<title>t</title><p>x</p>", 1},
      {"xmp", "<xmp><b></xmp>", 1},
  };
  for (const Page& page : kPages) ExpectTheTreeGumboBuilds(page);
}

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// What is cut, and nothing else, leaves the tree the pre-pass counted.
TEST(PrepassGumboTest, TrimmedPagesGiveTheTreeThatWasCounted) {
  struct Trimmed {
    const char* what;
    std::string html;
    ParserLimits limits;
  };
  // The limits are given by position: depth, attributes of a tag, open formatting elements, nodes.
  // Ten DIVs under a depth of 4 leave four DIVs and the text, 5 nodes; the P with four attributes
  // under a limit of 2 leaves P, a, b and t, 4 nodes.
  const Trimmed kPages[] = {
      {"deep blocks", Repeat("<div>", 10) + "x" + Repeat("</div>", 10), {4}},
      {"deep formatting", "<p>" + Repeat("<b id=1><i id=2>", 4) + "x<p>y</p>", {400, 256, 3}},
      {"attributes", "<p a=1 b='2' c=\"3\" d>t</p>", {400, 2}},
      {"nodes", "<div id=a>" + Repeat("<p>x", 20), {400, 256, 8, 15}},
  };
  for (const Trimmed& page : kPages) {
    SCOPED_TRACE(page.what);
    // The scan reads the untrimmed page, yet its counts have to be those of what remains after the
    // cuts.
    const prepass::PageScan scan = prepass::ScanPage(page.html, page.limits);
    std::string trimmed;
    // True means that something was cut and trimmed holds the new page.
    ASSERT_TRUE(TrimToParserLimits(page.html, trimmed, page.limits));
    const TreeSize gumbo = GumboTreeSize(trimmed);
    EXPECT_EQ(scan.depth, gumbo.depth);
    EXPECT_EQ(scan.nodes, gumbo.nodes);
    EXPECT_LE(gumbo.depth, static_cast<std::size_t>(page.limits.maxDepth));
  }
}

}  // namespace
}  // namespace tvsched
