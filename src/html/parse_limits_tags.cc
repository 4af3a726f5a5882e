/*
 * Turns a tag name into a set of flag bits that tell the page scan how to treat the element. The
 * scanner reads the raw text and plain text bits itself and passes the whole set to the tracking
 * of open elements. One table, filled group by group, answers the lookups, so a name's behaviour
 * is the sum of the groups it is listed in.
 */
#include "html/parse_limits_tags.h"

#include <initializer_list>
#include <unordered_map>

namespace tvsched::prepass {

std::uint32_t Classify(std::string_view name) {
  // Built on the first call and constant from then on; the language runs this initializer once,
  // even when several threads arrive together. The keys are views of string literals, which live
  // as long as the program, so the table owns no text.
  static const std::unordered_map<std::string_view, std::uint32_t> kTable = [] {
    std::unordered_map<std::string_view, std::uint32_t> table;
    auto add = [&](std::initializer_list<std::string_view> names, std::uint32_t flags) {
      // A name's entry starts at 0 and gains bits with each group, so the order of the calls does
      // not matter. "li" gets kClosesP, kListItem and kSpecial: 0x20 | 0x80 | 0x800000 = 0x8000A0.
      // A plain assignment would keep only the last group's bits.
      for (auto n : names) table[n] |= flags;
    };
    add({"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input",
         "keygen", "link", "meta", "param", "source", "track", "wbr", "image"},
        kVoid);
    add({"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title"}, kRawText);
    add({"plaintext"}, kPlainText | kClosesP);
    add({"html", "head", "body", "frameset"}, kUntracked);
    add({"svg", "math"}, kForeign);
    add({"address", "article", "aside",    "blockquote", "center",  "details", "dialog", "dir",
         "div",     "dl",      "fieldset", "figcaption", "figure",  "footer",  "form",   "h1",
         "h2",      "h3",      "h4",       "h5",         "h6",      "header",  "hgroup", "main",
         "menu",    "nav",     "ol",       "p",          "section", "summary", "ul",     "pre",
         "listing", "li",      "dd",       "dt"},
        kClosesP);
    add({"applet", "button", "caption", "html", "marquee", "object", "table", "td", "th",
         "template"},
        kScopeEnd);
    add({"li"}, kListItem);
    add({"ul", "ol"}, kListEnd);
    add({"dd", "dt"}, kDefItem);
    add({"dl"}, kDefList);
    add({"h1", "h2", "h3", "h4", "h5", "h6"}, kHeading);
    add({"option"}, kOption);
    add({"optgroup"}, kOptgroup);
    add({"tr"}, kRow);
    add({"td", "th"}, kCell);
    add({"thead", "tbody", "tfoot"}, kSection);
    add({"table"}, kTableElement);
    add({"button", "form", "select"}, kNoSelfNesting);
    add({"rb", "rt", "rp", "rtc"}, kRuby);
    add({"ruby"}, kRubyEnd);
    add({"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt",
         "u"},
        kFormatting);
    add({"applet", "caption", "marquee", "object", "td", "th", "template"}, kMarker);
    // This call and the three after it add the same bit; the split has no meaning.
    add({"address", "applet", "area", "article", "aside", "base", "basefont", "bgsound",
         "blockquote", "body", "br", "button", "caption", "center", "col", "colgroup", "dd"},
        kSpecial);
    add({"details",    "dir",    "div",    "dl",   "dt",    "embed",    "fieldset",
         "figcaption", "figure", "footer", "form", "frame", "frameset", "h1",
         "h2",         "h3",     "h4",     "h5",   "h6",    "head"},
        kSpecial);
    add({"header", "hgroup", "hr", "html", "iframe", "img", "input", "keygen", "li", "link",
         "listing", "main", "marquee", "menu", "meta", "nav", "noembed", "noframes"},
        kSpecial);
    add({"noscript", "object", "ol", "p", "param", "plaintext", "pre", "script", "section",
         "select", "source", "style", "summary", "table", "tbody", "td", "template"},
        kSpecial);
    add({"textarea", "tfoot", "th", "thead", "title", "tr", "track", "ul", "wbr", "xmp", "mi", "mo",
         "mn", "ms", "mtext", "annotation-xml", "foreignobject", "desc"},
        kSpecial);
    // All of these but "image" are in the kSpecial lists too.
    add({"applet", "area", "br", "button", "embed", "img", "image", "input", "keygen", "marquee",
         "object", "select", "wbr", "xmp"},
        kReopens);
    return table;
  }();
  auto it = kTable.find(name);
  // The match is exact, so a name with capitals gets 0 like an unknown one.
  return it == kTable.end() ? 0 : it->second;
}

}  // namespace tvsched::prepass
