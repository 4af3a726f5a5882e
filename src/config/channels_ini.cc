#include "config/channels_ini.h"

#include <climits>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "config/atomic_file.h"
#include "util/ascii.h"

namespace tvsched {

namespace {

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
    while (pos_ < line_.size() && IsAsciiSpace(line_[pos_])) ++pos_;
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
    while (pos_ < line_.size() && !IsAsciiSpace(line_[pos_])) ++pos_;
    if (pos_ == start) return false;
    value.assign(line_.substr(start, pos_ - start));
    return true;
  }

 private:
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

// "%s %c %c": the id word and the switch characters. True when the id and the first switch
// were read; `noAnnounces` is left as it was when the line ends after the first.
bool ScanChannel(std::string_view line, std::string& id, char& disabled, char& noAnnounces) {
  LineScanner scan(line);
  if (!scan.Word(id)) return false;
  scan.SkipSpace();
  if (!scan.Character(disabled)) return false;
  scan.SkipSpace();
  scan.Character(noAnnounces);
  return true;
}

// An id that the loader reads back as itself: one word that does not open a comment. Ids from
// the file always are; one from the site may be anything, and is then left out of the file (it
// holds nothing of the user's).
bool ReadsBackAsId(std::string_view id) {
  return !id.empty() && id.front() != '#' && id.front() != ';' &&
         id.find_first_of(std::string_view(" \t\n\v\f\r\0", 7)) == id.npos;
}

char StatusColumn(const ChannelEntry& entry, std::uint32_t flag, char mark) {
  if (entry.Has(OnSite) && entry.Has(Disabled)) return '?';
  return entry.Has(flag) ? mark : '-';
}

// How a line of the file is shown in a warning: at most 40 characters, printable ASCII as it is
// and anything else as "?".
std::string Shown(std::string_view line) {
  std::string shown;
  for (std::size_t i = 0; i < line.size() && i < 40; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  if (line.size() > 40) shown += "...";
  return "\"" + shown + "\"";
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(std::string_view(" \t\v\f", 4)) == std::string_view::npos;
}

bool IsComment(std::string_view line) {
  const std::size_t first = line.find_first_not_of(std::string_view(" \t\v\f", 4));
  return line[first] == '#' || line[first] == ';';
}

std::string SwitchWarning(char mark, std::string_view line) {
  return "the switch " + Shown(std::string_view(&mark, 1)) + " in " + Shown(line) +
         " is read as \"+\" (a switch is + or -)";
}

constexpr std::size_t kMostWarnings = 10;

// Tells of the line with that number, which is not understood (`what` says how it is read).
using LineWarn = std::function<void(std::size_t number, const std::string& what)>;

// The first line that is not blank: the header's days and announces into `config`, bounded,
// as far as they can be read. True when the line is taken as the header; a line that is not
// one may be the first channel's.
bool ReadHeader(std::string_view line, std::size_t number, ChannelConfig& config,
                const LineWarn& warn) {
  std::int32_t days = config.days;
  char announce = '+';
  const bool scanned = ScanHeader(line, days, announce);
  if (!scanned) {
    announce = '+';
    warn(number, "the first line " + Shown(line) +
                     " is not of the form \"days 7 announces +\" (the days to read, then + "
                     "or - for announces); it is read as \"days " +
                     std::to_string(days) + " announces +\"");
  }
  if (days < 0 || days > kMaxDays) {
    const std::int32_t bounded = days < 0 ? 0 : kMaxDays;
    warn(number, "days " + std::to_string(days) + " is not from 0 to " + std::to_string(kMaxDays) +
                     "; it is read as " + std::to_string(bounded));
    days = bounded;
  }
  if (scanned && announce != '+' && announce != '-') warn(number, SwitchWarning(announce, line));
  config.days = days;
  config.announcesOff = announce == '-';
  return scanned || line.starts_with("days");
}

// A channel's line: its switches into its entry. A line that is not a channel's is warned of
// and passed over. A line of an id and one switch is the channel's schedule switch alone: its
// announces are as the header says.
void ReadChannel(std::string_view line, std::size_t number, ChannelTable& channels,
                 const LineWarn& warn) {
  std::string id;
  char disabled = 0, noAnnounces = '+';
  if (!ScanChannel(line, id, disabled, noAnnounces)) {
    warn(number, Shown(line) +
                     " is not a channel line of the form \"ID + +\" (the channel id, then + or "
                     "- for its schedule, then for its announces); it is passed over");
    return;
  }
  for (const char switchMark : {disabled, noAnnounces}) {
    if (switchMark != '+' && switchMark != '-') warn(number, SwitchWarning(switchMark, line));
  }
  ChannelEntry& entry = channels.EntryFor(id);
  if (disabled == '-') entry.flags |= Disabled;
  if (noAnnounces == '-') entry.flags |= NoAnnounces;
}

}  // namespace

ChannelsIni::ChannelsIni(std::string path, OutputRule rule, Warn warn)
    : path_(std::move(path)), rule_(rule), warn_(std::move(warn)) {}

Status ChannelsIni::LoadChannelConfig(ChannelConfig& config) {
  const Result<std::optional<std::string>> read = ReadInput(path_, rule_);
  if (!read) return Fail(read.error());
  loaded_ = *read;
  if (!*read) return {};
  // A file the user named that holds lines and not one line of a configuration is some other
  // file (named by mistake, or through a link planted for a grab run as root): rewritten, it
  // would be lost.
  ChannelConfig loaded = config;
  const LineCount count = Read(**read, loaded);
  if (rule_ == OutputRule::Named && count.lines > 0 && count.understood == 0) {
    untold_.clear();
    untoldMore_ = 0;
    unchangedFile_.reset();
    return Fail(
        "it is not a configuration: none of its lines reads as one (\"days 7 announces +\", "
        "then \"ID + +\" for each channel); it is left as it is");
  }
  config = std::move(loaded);
  return {};
}

void ChannelsIni::PutBack() {
  if (!saved_) return;
  const Result<std::optional<std::string>> now = ReadInput(path_, rule_);
  if (!now || !*now || **now != *saved_) return;
  const bool named = rule_ == OutputRule::Named;
  if (!loaded_) {
    std::remove((named ? FollowLinks(path_) : path_).c_str());
  } else if (const Status written = Write(path_, *loaded_); !written) {
    if (warn_) warn_("cannot write " + path_ + ": " + written.error());
    return;
  }
  saved_.reset();
}

Status ChannelsIni::Write(const std::string& path, std::string_view bytes,
                          const std::string& like) const {
  return rule_ == OutputRule::Named ? WriteOutput(path, bytes, nullptr, like)
                                    : WriteFileAtomically(path, bytes, like);
}

ChannelsIni::LineCount ChannelsIni::Read(const std::string& text, ChannelConfig& config) {
  LineCount count;
  std::size_t warnings = 0;
  const LineWarn warn = [&](std::size_t number, const std::string& what) {
    unchangedFile_ = text;
    if (++warnings <= kMostWarnings) {
      untold_.push_back(path_ + ":" + std::to_string(number) + ": " + what);
    }
  };
  bool headerRead = false;
  const std::vector<std::string_view> lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (IsBlank(line.substr(0, line.find('\0')))) continue;
    ++count.lines;
    const std::size_t before = warnings;
    // Comments may stand above the header as well as among the channels.
    if (IsComment(line)) {
      warn(i + 1, Shown(line) + " is a comment, which the rewritten file does not keep");
      continue;
    }
    if (!headerRead) {
      headerRead = true;
      if (ReadHeader(line, i + 1, config, warn)) {
        count.understood += warnings == before;
        continue;
      }
    }
    ReadChannel(line, i + 1, config.channels, warn);
    count.understood += warnings == before;
  }
  if (warnings > kMostWarnings) untoldMore_ += warnings - kMostWarnings;
  return count;
}

void ChannelsIni::TellUntold(bool backupKept) {
  const std::string kept = backupKept ? " (the old file is kept as " + path_ + ".bak)" : "";
  if (warn_) {
    for (const std::string& warning : untold_) warn_(warning + kept);
    if (untoldMore_ > 0) {
      warn_(path_ + ": " + std::to_string(untoldMore_) + " more lines not understood");
    }
  }
  untold_.clear();
  untoldMore_ = 0;
}

bool ChannelsIni::TakeEditsSinceSave(ChannelConfig& config) {
  if (!saved_) return false;
  const Result<std::optional<std::string>> read = ReadInput(path_, rule_);
  if (!read || !*read || **read == *saved_) return false;
  ChannelConfig edited;
  Read(**read, edited);
  config.days = edited.days;
  config.announcesOff = edited.announcesOff;
  for (auto& [id, entry] : config.channels) entry.flags &= ~(Disabled | NoAnnounces);
  for (const auto& [id, entry] : edited.channels) config.channels.EntryFor(id).flags |= entry.flags;
  return true;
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
    // Other control characters would act on the terminal of whoever reads the file.
    for (char c : entry.name) {
      if (c == '\r' || c == '\n') {
        text += ' ';
      } else if (!IsAsciiControl(c) || c == '\t') {
        text += c;
      }
    }
    text += "\r\n";
  }
  return text;
}

bool ChannelsIni::SaveChannelConfig(const ChannelConfig& config, std::int32_t* counter) {
  const bool named = rule_ == OutputRule::Named;
  if (named && !toStreams_ && IsStream(path_)) {
    TellUntold(false);
    return true;
  }
  // The backup, like the file, is only as open to others as the file was.
  const std::string like = named ? FollowLinks(path_) : path_;
  const auto fail = [&](const std::string& why) {
    if (warn_) warn_("cannot write " + path_ + ": " + why);
  };
  if (unchangedFile_) {
    const std::string backup = path_ + ".bak";
    if (const Status written = Write(backup, *unchangedFile_, like); !written) {
      TellUntold(false);
      fail("cannot keep the old file as " + backup + ": " + written.error());
      return false;
    }
    unchangedFile_.reset();
    TellUntold(true);
  }
  std::string text = FormatChannelConfig(config, !counter);
  if (const Status written = Write(path_, text, like); !written) {
    fail(written.error());
    return false;
  }
  saved_ = std::move(text);
  if (!counter) return true;
  for (const auto& [id, entry] : config.channels) {
    if (entry.Has(OnSite) && !entry.Has(Disabled)) ++*counter;
  }
  return true;
}

}  // namespace tvsched
