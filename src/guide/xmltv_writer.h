#pragma once

#include <string>
#include <string_view>

#include "guide/guide.h"

namespace tvsched {

// Where the guide came from, for the document's root.
struct XmltvSource {
  std::string generator;  // "tvsched/1.0.0"
  std::string sourceName;
  std::string sourceUrl;
};

// The guide as an XMLTV document (xmltv.dtd): UTF-8, the channels first, then each channel's
// programmes in start order. Characters that XML does not allow are left out.
std::string XmltvDocument(const Guide& guide, const XmltvSource& source);

// `text` without the characters that XML 1.0 does not allow.
std::string XmlCharacters(std::string_view text);

}  // namespace tvsched
