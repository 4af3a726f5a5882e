#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tvsched {

// A write to schedule.new failed (a full disk, say); the run ends with what was written so far.
class ScheduleWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The output stream of schedule.new: binary, so that every line end is a single LF.
class ScheduleFile {
 public:
  // Creates or truncates the file, never through a symbolic link: a link in its place is
  // removed and a regular file made. On failure the result is empty and `error` says why.
  static std::unique_ptr<ScheduleFile> Create(const std::string& path, std::string& error);

  // Whether the file could be made, as far as can be told without touching it: something that
  // is neither a regular file nor a link in its place (a directory, a device) says no.
  static bool CanReplace(const std::string& path, std::string& error);

  ~ScheduleFile();
  ScheduleFile(const ScheduleFile&) = delete;
  ScheduleFile& operator=(const ScheduleFile&) = delete;

  // Throws ScheduleWriteError when the bytes cannot be written.
  void Write(std::string_view bytes);
  ScheduleFile& operator<<(std::string_view bytes) {
    Write(bytes);
    return *this;
  }

  // Writes out what is buffered and closes the file; throws ScheduleWriteError on failure.
  void Close();

 private:
  ScheduleFile(std::string path, std::FILE* file);
  [[noreturn]] void Fail();

  std::string path_;
  std::FILE* file_;
};

}  // namespace tvsched
