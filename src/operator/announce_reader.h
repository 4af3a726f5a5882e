#pragma once

#include <cstdint>
#include <string>

#include "page/node_recursion.h"
#include "page/page_loader.h"

namespace tvsched {

// Reads an announce page from its UL of class "enum" on: the texts up to the DIV of class
// "brief" go to listText, the texts from it on to briefText, up to the first HR or the first
// node above the list's level.
class AnnounceNodeRecurser : public BaseNodeRecurser {
 public:
  AnnounceNodeRecurser(std::string& briefText, std::string& listText)
      : brief(briefText), list(listText) {}
  bool Visit(const DomNode& node, std::int32_t depth) override;

 private:
  std::string& brief;
  std::string& list;
  std::int32_t listDepth = 0;
  std::int32_t joinMode = 0;  // the next text: 0 appended directly, 1 after a line break, 2 dropped
  bool inBrief = false;
};

void ReadAnnounce(PageLoader& loader, const std::string& url, std::string& briefText,
                  std::string& listText);

}  // namespace tvsched
