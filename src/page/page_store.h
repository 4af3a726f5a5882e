#pragma once

#include <optional>
#include <string>

#include "page/stored_page.h"

namespace tvsched {

// Where a loader keeps the pages it loaded, for later runs.
class PageStore {
 public:
  virtual ~PageStore() = default;
  virtual std::optional<StoredPage> Find(const std::string& url) = 0;
  // Keeps the page for `url`, in place of one kept for it before.
  virtual void Keep(const std::string& url, const StoredPage& page) = 0;
  // Takes back what was kept for `url` since the last commit, so that the page kept before stays.
  virtual void Forget(const std::string& /*url*/) {}
  // A unit of work has ended: what was kept since the last commit is stored at once or not at
  // all.
  virtual void Commit() {}
};

}  // namespace tvsched
