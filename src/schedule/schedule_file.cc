#include "schedule/schedule_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tvsched {

namespace {

std::string NotRegular(const struct stat& info) {
  return S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
}

// Makes the file at `path` anew for writing: whatever stands there that may be removed (a file
// of an earlier run, a link, a hard link to another file) goes first, so that nothing is ever
// written through it. -1 with errno set, or with `error`.
int CreateAnew(const std::string& path, std::string& error) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
      if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
        if (unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
      } else {
        error = NotRegular(info);
        return -1;
      }
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;  // EEXIST: made meanwhile, by someone else
  }
  return -1;
}

}  // namespace

Result<std::unique_ptr<ScheduleFile>> ScheduleFile::Create(const std::string& path) {
  std::string error;
  const int fd = CreateAnew(path + kPartialSuffix, error);
  if (fd < 0) return tvsched::Fail(error.empty() ? std::strerror(errno) : error);
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    error = std::strerror(errno);
    close(fd);
    return tvsched::Fail(error);
  }
  return std::unique_ptr<ScheduleFile>(new ScheduleFile(path, file));
}

ScheduleFile::ScheduleFile(std::string path, std::FILE* file)
    : path_(std::move(path)), file_(file) {
  static constexpr std::size_t kBufferSize = 64 * 1024;
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
}

ScheduleFile::~ScheduleFile() {
  if (file_) std::fclose(file_);
}

void ScheduleFile::Fail() {
  // Taken before fclose, which may change errno.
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
  // Cleared before fclose, which gives up the stream even when it fails, so the destructor does
  // not close it again.
  file_ = nullptr;
  if (std::fclose(file) != 0) {
    throw ScheduleWriteError("cannot write " + path_ + ": " + std::strerror(errno));
  }
}

void ScheduleFile::Commit() {
  if (!file_) return;
  // The data is synced before the rename, so that PATH does not come to name contents still
  // waiting to be written.
  if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) Fail();
  Close();
  if (std::rename((path_ + kPartialSuffix).c_str(), path_.c_str()) != 0) {
    throw ScheduleWriteError("cannot write " + path_ + ": " + std::strerror(errno));
  }
}

void ScheduleFile::Discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::remove((path_ + kPartialSuffix).c_str());
}

}  // namespace tvsched
