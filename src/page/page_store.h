#pragma once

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
};

// Where a loader keeps the pages it loaded, for later runs.
class PageStore {
 public:
  virtual ~PageStore() = default;
  virtual std::optional<StoredPage> Find(const std::string& url) = 0;
  virtual void Keep(const std::string& url, const StoredPage& page) = 0;
  // A unit of work has ended: what was kept since the last commit is stored at once or not at
  // all.
  virtual void Commit() {}
};

}  // namespace tvsched
