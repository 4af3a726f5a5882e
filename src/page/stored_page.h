#pragma once

#include <cstdint>
#include <string>

namespace tvsched {

// A page kept from an earlier load, with what is needed to ask the server whether it changed:
// what a loader keeps and finds, and what the page cache stores.
struct StoredPage {
  std::string body;
  std::string contentType;
  std::string etag;
  std::string lastModified;
  std::string context;  // for a reusable page: what it was linked from
  // Stored recently enough to be used without asking; told by the store that finds the page,
  // not stored with it.
  bool fresh = false;
  // What a reader made of the body, sealed with what it was made from (see kept_records.h).
  std::string records;
  std::int64_t storedAt = 0;  // unix seconds; kept again with it, 0 stores it as new
};

}  // namespace tvsched
