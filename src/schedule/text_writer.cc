#include "schedule/text_writer.h"

#include <string>

#include "text/narrow_text.h"

namespace tvsched {

namespace {

// "\nHEADING. (Анонс gmt+3) TITLE\n", TITLE already narrow.
void WriteAnnounceHeading(ScheduleFile& out, const std::string& heading, std::string_view title) {
  out << "\n" << heading << kAnnounceMarker << title << "\n";
}

}  // namespace

// The credit line goes out on construction, so a file needs exactly one writer, made before any
// day is written.
TextWriter::TextWriter(ScheduleFile& out) : out_(out) { out_ << kCreditLine << "\n\n"; }

void TextWriter::Write(const DayDate& date, const ChannelEntry&, const ChannelDay& day) {
  const std::string heading = DayHeading(date);
  const DaySchedule& schedule = day.schedule;
  const std::string pageTitle = ToNarrowWithoutControls(schedule.pageTitle);
  if (!schedule.programmes.empty()) out_ << "\n" << heading << ". " << pageTitle << "\n";
  for (const Programme& programme : schedule.programmes) {
    out_ << ToNarrowWithoutControls(programme.time) << " "
         << ToNarrowWithoutControls(programme.title) << "\n";
    if (!programme.description.empty())
      out_ << ToNarrowWithoutControls(programme.description) << "\n";
  }
  if (day.announces.empty()) return;
  WriteAnnounceHeading(out_, heading, pageTitle);
  for (const ProgrammeAnnounce& item : day.announces) {
    // `item.programme` is a position in this schedule's programmes and is used unchecked, so the
    // list must not be reordered or shortened once the announces point into it.
    out_ << ToNarrowWithoutControls(schedule.programmes[item.programme].time) << " "
         << ToNarrowWithoutControls(item.announce.brief) << "\n*** "
         << ToNarrowWithoutControls(item.announce.list) << "\n";
  }
}

void TextWriter::Write(const DayDate& date, const ChannelEntry& channel, const SiteDay& day) {
  if (day.items.empty()) return;
  WriteAnnounceHeading(out_, DayHeading(date), channel.name);
  for (const SiteItem& item : day.items) {
    // In this form the notes are the text itself: they follow the time as plain lines, and the
    // title is not written.
    if (day.form == SiteItemForm::TimeAndText) {
      out_ << ToNarrowWithoutControls(item.time) << "\n";
      for (const std::string& text : item.notes) out_ << ToNarrowWithoutControls(text) << "\n";
      continue;
    }
    out_ << ToNarrowWithoutControls(item.time) << " " << ToNarrowWithoutControls(item.title)
         << "\n";
    for (const std::string& note : item.notes)
      out_ << "*** " << ToNarrowWithoutControls(note) << "\n";
  }
}

}  // namespace tvsched
