#pragma once

#include <string_view>

namespace tvsched {

// The guide page's style sheet and script, written into the page as they are. The script finds
// the page's parts by the class names and ids that HtmlGuide writes.
extern const std::string_view kGuideStyle;
extern const std::string_view kGuideScript;

}  // namespace tvsched
