#pragma once

#include <string_view>

namespace tvsched {

// The guide page's style sheet (assets/guide.css) and script (assets/guide.js), compiled in and
// written into the page as they are. The script finds the page's parts by the class names and
// ids that HtmlGuide writes.
//
// Positions and widths are in minutes (--s, --d, --len, written by HtmlGuide) times --m, the
// width of a minute. The script's place() draws the line at the current time on the day it falls
// in and marks the programmes on now; with `scroll` it scrolls that day's grid to bring the line
// into view. The search looks in the titles, the episodes' titles, the descriptions and the
// credits; it brings the first match into view, and Enter the next (Shift+Enter the one before).
// The script holds no "//": the page is checked to hold no address, and a comment would look like
// one.
extern const std::string_view kGuideStyle;
extern const std::string_view kGuideScript;

}  // namespace tvsched
