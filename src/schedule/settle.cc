#include "schedule/settle.h"

#include <algorithm>

#include "text/narrow_text.h"

namespace tvsched {

namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool IsBlank(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

// A word longer than this is no word of a text, and is cut where the bytes end.
constexpr std::size_t kLongestWord = 256;

// Cuts `text` to at most `bytes` bytes, at the end of its last whole word (so that no piece of
// a word stays to be read as a word of its own: "драм" of "драма", "19" of "1982"), or, in a run
// of more than kLongestWord bytes without a blank, at the end of a character; true when it cut.
bool CutToBytes(std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return false;
  std::size_t end = bytes;
  while (end > 0 && IsContinuation(text[end])) --end;
  std::size_t word = bytes;
  while (word > 0 && bytes - word <= kLongestWord && !IsBlank(text[word])) --word;
  if (IsBlank(text[word])) {
    while (word > 0 && IsBlank(text[word - 1])) --word;
    end = word;
  }
  text.resize(end);
  text.shrink_to_fit();  // what was cut goes now, not when the day is written
  return true;
}

// Cuts `text` to at most `characters` characters; true when it cut.
bool CutToCharacters(std::string& text, std::size_t characters) {
  // A character takes at least one byte, so a text with no more bytes than the limit fits.
  if (text.size() <= characters) return false;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    // The character past the limit starts here: in "Дом" with a limit of 2 that is byte 4, which
    // leaves "До".
    if (seen++ == characters) {
      text.resize(i);
      text.shrink_to_fit();
      return true;
    }
  }
  return false;
}

void CutTitle(std::string& title, RecordCuts& cuts) {
  cuts.titles += CutToCharacters(title, kMaxTitleCharacters);
}

void CutText(std::string& text, RecordCuts& cuts) { cuts.texts += CutToBytes(text, kMaxTextBytes); }

// Keeps the first kMaxProgrammesPerDay of `records`.
template <typename Record>
void KeepTheFirst(std::vector<Record>& records, RecordCuts& cuts) {
  if (records.size() <= kMaxProgrammesPerDay) return;
  cuts.programmes = kMaxProgrammesPerDay;
  cuts.dropped = records.size() - kMaxProgrammesPerDay;
  records.resize(kMaxProgrammesPerDay);
  records.shrink_to_fit();  // the day is kept until it is written: only what it keeps
}

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void SettleProgrammes(DaySchedule& schedule, ChannelEntry& channel, RecordCuts* cuts) {
  RecordCuts own;
  RecordCuts& cut = cuts ? *cuts : own;
  CutTitle(schedule.pageTitle, cut);
  std::vector<Programme> kept;
  std::string lastTime;
  int lastList = -1;
  for (Programme& programme : schedule.programmes) {
    // A new list starts afresh, so its first programme stays even at the time that ended the list
    // before.
    if (programme.list != lastList) {
      lastList = programme.list;
      lastTime.clear();
    }
    if (programme.time.empty()) continue;
    std::string time = ToNarrow(programme.time);
    // Of neighbours with the same time the first stays: 10:00, 10:00, 11:00 gives 10:00, 11:00. An
    // entry without a time between them does not part them.
    if (time == lastTime) continue;
    lastTime = std::move(time);
    kept.push_back(std::move(programme));
  }
  KeepTheFirst(kept, cut);
  for (Programme& programme : kept) {
    // Only kept programmes count: a link on a dropped one does not set the flag.
    if (!programme.link.empty()) channel.flags |= AnnounceLinks;
    CutTitle(programme.title, cut);
    CutText(programme.description, cut);
  }
  schedule.programmes = std::move(kept);
}

void SettleAnnounces(ChannelDay& day, RecordCuts* cuts) {
  RecordCuts own;
  RecordCuts& cut = cuts ? *cuts : own;
  std::erase_if(day.announces, [](const ProgrammeAnnounce& a) { return a.announce.brief.empty(); });
  for (ProgrammeAnnounce& announce : day.announces) {
    CutText(announce.announce.brief, cut);
    CutText(announce.announce.list, cut);
  }
}

void SettleSiteDay(SiteDay& day, ChannelEntry& channel, RecordCuts* cuts) {
  RecordCuts own;
  RecordCuts& cut = cuts ? *cuts : own;
  std::erase_if(day.items, [](const SiteItem& item) {
    // Beside a time, either a title or a note is enough to stay.
    return item.time.empty() || (item.title.empty() && item.notes.empty());
  });
  KeepTheFirst(day.items, cut);
  for (SiteItem& item : day.items) {
    CutTitle(item.title, cut);
    for (std::string& note : item.notes) CutText(note, cut);
  }
  if (!day.items.empty()) channel.flags |= SiteAnnounces;
}

std::string CutsText(const RecordCuts& cuts) {
  std::vector<std::string> parts;
  // With 500 kept and 20 dropped this says "only the first 500 of 520 programmes kept".
  if (cuts.dropped) {
    parts.push_back("only the first " + std::to_string(cuts.programmes) + " of " +
                    std::to_string(cuts.programmes + cuts.dropped) + " programmes kept");
  }
  if (cuts.titles) {
    parts.push_back(Counted(cuts.titles, "title", "titles") + " cut to " +
                    std::to_string(kMaxTitleCharacters) + " characters");
  }
  if (cuts.texts) {
    parts.push_back(Counted(cuts.texts, "text", "texts") + " cut to " +
                    std::to_string(kMaxTextBytes / 1024) + " KB");
  }
  std::string text;
  // When nothing was cut the text stays empty.
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace tvsched
