#pragma once

#include <string>
#include <string_view>

#include "guide/guide.h"
#include "util/byte_sink.h"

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

// Writes the guide as an XMLTV document (xmltv.dtd) into `sink` as it is made, a programme at
// a time: UTF-8, the channels first, then each channel's programmes in start order. Characters
// that XML does not allow are left out. False when the sink refused a piece.
bool WriteXmltv(const GuideSource& guide, const XmltvSource& source, XmltvCategories categories,
                const ByteSink& sink);

// The same document, whole.
std::string XmltvDocument(const GuideSource& guide, const XmltvSource& source,
                          XmltvCategories categories = {});

// `text` without the characters that XML 1.0 does not allow.
std::string XmlCharacters(std::string_view text);

}  // namespace tvsched
