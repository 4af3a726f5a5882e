#include "config/channels_ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>
#include <vector>

#include "config/atomic_file.h"

namespace tvsched {

namespace {

// The whole file, when it is a regular file that can be read.
bool ReadRegularFile(const std::string& path, std::string& text) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char chunk[65536];
  while (ok) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return ok;
}

// Splits at CR LF, LF and lone CR alike; a last line without its end counts.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Reads a line the way the C library's formatted input reads its text: a zero byte ends it.
class LineScanner {
 public:
  explicit LineScanner(std::string_view line) : line_(line.substr(0, line.find('\0'))) {}

  void SkipSpace() {
    while (pos_ < line_.size() && IsSpace(line_[pos_])) ++pos_;
  }

  bool Literal(std::string_view word) {
    if (line_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool Integer(std::int32_t& value) {
    SkipSpace();
    std::size_t i = pos_;
    bool negative = false;
    if (i < line_.size() && (line_[i] == '+' || line_[i] == '-')) negative = line_[i++] == '-';
    const std::size_t digits = i;
    long long magnitude = 0;
    while (i < line_.size() && line_[i] >= '0' && line_[i] <= '9') {
      if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (line_[i] - '0');
      ++i;
    }
    if (i == digits) return false;
    if (magnitude > INT_MAX) magnitude = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    pos_ = i;
    return true;
  }

  bool Character(char& value) {
    if (pos_ >= line_.size()) return false;
    value = line_[pos_++];
    return true;
  }

  bool Word(std::string& value) {
    SkipSpace();
    const std::size_t start = pos_;
    while (pos_ < line_.size() && !IsSpace(line_[pos_])) ++pos_;
    if (pos_ == start) return false;
    value.assign(line_.substr(start, pos_ - start));
    return true;
  }

 private:
  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  }

  std::string_view line_;
  std::size_t pos_ = 0;
};

// "days %d announces %c": true when both items were read; days is set as soon as it is read.
bool ScanHeader(std::string_view line, std::int32_t& days, char& announce) {
  LineScanner scan(line);
  if (!scan.Literal("days")) return false;
  if (!scan.Integer(days)) return false;
  scan.SkipSpace();
  if (!scan.Literal("announces")) return false;
  scan.SkipSpace();
  return scan.Character(announce);
}

// "%s %c %c": the id word and the two switch characters.
bool ScanChannel(std::string_view line, std::string& id, char& disabled, char& noAnnounces) {
  LineScanner scan(line);
  if (!scan.Word(id)) return false;
  scan.SkipSpace();
  if (!scan.Character(disabled)) return false;
  scan.SkipSpace();
  return scan.Character(noAnnounces);
}

// An id that the loader reads back as itself: one word. Ids from the file always are; one from
// the site may be anything, and is then left out of the file (it holds nothing of the user's).
bool ReadsBackAsId(std::string_view id) {
  return !id.empty() && id.find_first_of(std::string_view(" \t\n\v\f\r\0", 7)) == id.npos;
}

char StatusColumn(const ChannelEntry& entry, std::uint32_t flag, char mark) {
  if (entry.Has(OnSite) && entry.Has(Disabled)) return '?';
  return entry.Has(flag) ? mark : '-';
}

}  // namespace

ChannelsIni::ChannelsIni(std::string path) : path_(std::move(path)) {}

void ChannelsIni::LoadChannelConfig(ChannelConfig& config) {
  std::string text;
  if (!ReadRegularFile(path_, text)) return;
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.empty()) return;

  std::size_t stoppedAt = 0;  // the 1-based number of the line not understood
  char announce = 0;
  if (!ScanHeader(lines[0], config.days, announce)) {
    stoppedAt = 1;
  } else {
    config.announcesOff = announce == '-';
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::string id;
      char disabled = 0, noAnnounces = 0;
      if (!ScanChannel(lines[i], id, disabled, noAnnounces)) {
        stoppedAt = i + 1;
        break;
      }
      ChannelEntry& entry = config.channels.EntryFor(id);
      if (disabled == '-') entry.flags |= Disabled;
      if (noAnnounces == '-') entry.flags |= NoAnnounces;
    }
  }
  if (stoppedAt != 0) {
    std::fprintf(stderr,
                 "tvsched: %s:%zu: line not understood; it and the lines after it are ignored, "
                 "and the file is kept as %s.bak\n",
                 path_.c_str(), stoppedAt, path_.c_str());
    unchangedFile_ = std::move(text);
  }
}

std::string FormatChannelConfig(const ChannelConfig& config, bool withStatus) {
  std::string text = "days " + std::to_string(config.days) + " announces " +
                     (config.announcesOff ? '-' : '+') + "\r\n";
  for (const auto& [id, entry] : config.channels) {
    if (entry.flags == 0 || !ReadsBackAsId(id)) continue;
    text += id;
    text += ' ';
    text += entry.Has(Disabled) ? '-' : '+';
    text += ' ';
    text += entry.Has(NoAnnounces) ? '-' : '+';
    text += "  ";
    text += entry.Has(OnSite) ? '+' : '-';
    if (withStatus) {
      text += ' ';
      text += StatusColumn(entry, AnnounceLinks, '+');
      text += StatusColumn(entry, SiteAnnounces, 'E');
    }
    text += "  ";
    // A name is the site's text and may hold line breaks; written as they are, they would make
    // the rest of the name a line of its own, which the next run would not understand.
    for (char c : entry.name) text += c == '\r' || c == '\n' ? ' ' : c;
    text += "\r\n";
  }
  return text;
}

void ChannelsIni::SaveChannelConfig(const ChannelConfig& config, std::int32_t* counter) {
  if (unchangedFile_) {
    const std::string backup = path_ + ".bak";
    if (std::string error = WriteFileAtomically(backup, *unchangedFile_); !error.empty()) {
      std::fprintf(stderr, "tvsched: cannot write %s: cannot keep the old file as %s: %s\n",
                   path_.c_str(), backup.c_str(), error.c_str());
      return;
    }
    unchangedFile_.reset();
  }
  if (std::string error = WriteFileAtomically(path_, FormatChannelConfig(config, !counter));
      !error.empty()) {
    std::fprintf(stderr, "tvsched: cannot write %s: %s\n", path_.c_str(), error.c_str());
    return;
  }
  if (!counter) return;
  for (const auto& [id, entry] : config.channels) {
    if (entry.Has(OnSite) && !entry.Has(Disabled)) ++*counter;
  }
}

}  // namespace tvsched
