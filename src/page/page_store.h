#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tvsched {

// A page kept from an earlier load, with what is needed to ask the server whether it changed.
struct StoredPage {
  std::string body;
  std::string contentType;
  std::string etag;
  std::string lastModified;
  std::string context;  // for a reusable page: what it was linked from
  bool fresh = false;   // stored recently enough to be used without asking
  // What a reader made of the body, sealed with what it was made from (see kept_records.h).
  std::string records;
  std::int64_t storedAt = 0;  // unix seconds; kept again with it, 0 stores it as new
};

// Where a loader keeps the pages it loaded, for later runs.
class PageStore {
 public:
  virtual ~PageStore() = default;
  virtual std::optional<StoredPage> Find(const std::string& url) = 0;
  // Keeps the page for `url`, in place of one kept for it before.
  virtual void Keep(const std::string& url, const StoredPage& page) = 0;
  // A unit of work has ended: what was kept since the last commit is stored at once or not at
  // all.
  virtual void Commit() {}
};

}  // namespace tvsched
