#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tvsched {

// Where a document goes as it is made, a piece at a time: false when a piece could not be
// taken, and the document is given up.
using ByteSink = std::function<bool(std::string_view bytes)>;

// Makes a document into a sink, so that it is never held whole: false when the sink refused a
// piece.
using MakeDocument = std::function<bool(const ByteSink& sink)>;

// The document that `make` makes, held whole.
inline std::string WholeDocument(const MakeDocument& make) {
  std::string document;
  make([&document](std::string_view piece) {
    document.append(piece);
    return true;
  });
  return document;
}

}  // namespace tvsched
