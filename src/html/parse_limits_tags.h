#pragma once

#include <cstdint>
#include <string_view>

namespace tvsched::prepass {

// What the pre-pass needs to know about a tag to follow the parser's open elements.
enum TagFlags : std::uint32_t {
  kVoid = 1u << 0,
  kRawText = 1u << 1,    // content is text up to the matching end tag
  kPlainText = 1u << 2,  // everything after the start tag is text
  kUntracked = 1u << 3,  // html, head, body: never nested
  kForeign = 1u << 4,    // svg, math: "/>" closes elements inside
  kClosesP = 1u << 5,    // a block start closes an open paragraph
  kScopeEnd = 1u << 6,   // searches for an open element stop here
  kListItem = 1u << 7,   // li
  kListEnd = 1u << 8,    // ul, ol
  kDefItem = 1u << 9,    // dd, dt
  kDefList = 1u << 10,   // dl
  kHeading = 1u << 11,   // h1 .. h6
  kOption = 1u << 12,
  kOptgroup = 1u << 13,
  kRow = 1u << 14,      // tr
  kCell = 1u << 15,     // td, th
  kSection = 1u << 16,  // thead, tbody, tfoot
  kTableElement = 1u << 17,
  kNoSelfNesting = 1u << 18,  // a, button, nobr, form, select: a new one closes the open one
  kRuby = 1u << 19,           // rb, rt, rp, rtc
  kRubyEnd = 1u << 20,        // ruby
  kFormatting = 1u << 21,     // b, i, font, ...: opened again after an implied close
  kMarker = 1u << 22,         // td, th, caption, ...: formatting inside stays inside
  kSpecial = 1u << 23,        // blocks and the like, which formatting end tags leave open
  kReopens = 1u << 24,        // special elements that still open formatting elements again
};

// The flags of the tag `name`, given in lower case; 0 for a tag the table does not know.
std::uint32_t Classify(std::string_view name);

}  // namespace tvsched::prepass
