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
  // The folder's lock, or why not: "another tvsched (process 1234) is working in FOLDER" when
  // another run has it, or why the lock file cannot be taken: a link, a directory, a file with
  // another name (a hard link) or one that cannot be opened stands in its place. The lock file
  // is opened without following a link, and taken only when it is a regular file with no other
  // name.
  static Result<std::unique_ptr<FolderLock>> Take(const std::string& folder);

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
