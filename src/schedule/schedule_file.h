#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "util/result.h"

namespace tvsched {

// A write to schedule.new failed (a full disk, say); the run ends with what was written so far.
class ScheduleWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The output stream of schedule.new: binary, so that every line end is a single LF. It is
// written as PATH.partial and renamed to PATH when the run has written it whole, so that the
// last whole schedule stays until a new one is; a run that ends early leaves what it wrote as
// PATH.partial.
class ScheduleFile {
 public:
  static constexpr const char* kPartialSuffix = ".partial";

  // Makes PATH.partial anew, never writing through what stands there: a file, a link or a hard
  // link in its place is removed and a new file made. Or says why it cannot.
  static Result<std::unique_ptr<ScheduleFile>> Create(const std::string& path);

  ~ScheduleFile();
  ScheduleFile(const ScheduleFile&) = delete;
  ScheduleFile& operator=(const ScheduleFile&) = delete;

  // Throws ScheduleWriteError when the bytes cannot be written.
  void Write(std::string_view bytes);
  ScheduleFile& operator<<(std::string_view bytes) {
    Write(bytes);
    return *this;
  }

  // Writes out what is buffered and closes the file, which stays PATH.partial; throws
  // ScheduleWriteError on failure.
  void Close();

  // Closes the file and puts it in the place of PATH; throws ScheduleWriteError on failure.
  void Commit();

  // Closes the file and removes PATH.partial: the run leaves PATH as it was.
  void Discard();

 private:
  ScheduleFile(std::string path, std::FILE* file);
  [[noreturn]] void Fail();

  std::string path_;  // PATH, as the messages name it
  std::FILE* file_;
};

}  // namespace tvsched
