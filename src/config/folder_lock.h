#pragma once

#include <memory>
#include <string>

#include "util/result.h"

namespace tvsched {

// One run at a time in a folder: an exclusive lock (flock) on the file .tvsched.lock in it,
// which holds the process id of the run that has it. The kernel lets go of the lock when the
// process ends in any way; the file goes when the lock is released.
class FolderLock {
 public:
  // Why a lock was not taken: "another tvsched (process 1234) is working in FOLDER" when
  // another run has it (busy), or why the lock file cannot be made.
  struct Refusal {
    bool busy = false;
    std::string text;
  };

  // The folder's lock, or why not.
  static Result<std::unique_ptr<FolderLock>, Refusal> Take(const std::string& folder);

  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  static constexpr const char* kFileName = ".tvsched.lock";

 private:
  FolderLock(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_;
};

}  // namespace tvsched
