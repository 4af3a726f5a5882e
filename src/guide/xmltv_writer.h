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

// Which of a programme's categories a document gives: the Russian ones, the English ones, or
// both (some TV software shows them all as one list).
struct XmltvCategories {
  bool russian = true;
  bool english = true;
};

// The guide as an XMLTV document (xmltv.dtd): UTF-8, the channels first, then each channel's
// programmes in start order. Characters that XML does not allow are left out.
std::string XmltvDocument(const Guide& guide, const XmltvSource& source,
                          XmltvCategories categories = {});

// `text` without the characters that XML 1.0 does not allow.
std::string XmlCharacters(std::string_view text);

}  // namespace tvsched
