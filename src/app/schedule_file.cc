/*
 * Writes one output file through a 64 KiB stdio buffer and turns a failed write into a
 * ScheduleWriteError. Call Close to learn whether the last buffered bytes were written: the
 * destructor closes without checking.
 */
#include "app/schedule_file.h"

#include <cerrno>
#include <cstring>

namespace tvsched {

std::unique_ptr<ScheduleFile> ScheduleFile::Create(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<ScheduleFile>(new ScheduleFile(path, file));
}

ScheduleFile::ScheduleFile(std::string path, std::FILE* file)
    : path_(std::move(path)), file_(file) {
  static constexpr std::size_t kBufferSize = 64 * 1024;
  // setvbuf has to come before any other operation on the stream.
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
}

ScheduleFile::~ScheduleFile() {
  if (file_) std::fclose(file_);
}

void ScheduleFile::Fail() {
  // The reason is taken first because fclose may change errno.
  const std::string reason = std::strerror(errno);
  std::fclose(file_);
  file_ = nullptr;
  throw ScheduleWriteError("cannot write " + path_ + ": " + reason);
}

void ScheduleFile::Write(std::string_view bytes) {
  if (!file_) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail();
}

void ScheduleFile::Close() {
  if (!file_) return;
  if (std::fflush(file_) != 0) Fail();
  std::FILE* file = file_;
  // Cleared before fclose, which ends the stream even when it fails, so the destructor cannot
  // close it twice.
  file_ = nullptr;
  if (std::fclose(file) != 0) {
    throw ScheduleWriteError("cannot write " + path_ + ": " + std::strerror(errno));
  }
}

}  // namespace tvsched
