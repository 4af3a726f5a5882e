/*
 * Formats the pieces of the schedule text and sends them straight to the ScheduleFile. Only
 * WriteProgrammeBlock does more: it also removes repeated programmes from the lists and sets a
 * flag on the channel's entry.
 */
#include "app/schedule_writer.h"

namespace tvsched {

void WriteCredit(ScheduleFile& out) { out << kCreditLine << "\n\n"; }

void WriteProgrammeBlock(ScheduleFile& out, ProgramLists& lists, const std::string& pageTitle,
                         const std::string& heading, ChannelEntry& entry) {
  bool headingWritten = false;
  for (ProgramList& list : lists) {
    // Starts afresh for each list, while the heading is written once for all of them.
    std::string lastTime;
    for (auto it = list.begin(); it != list.end();) {
      if (it->time.empty()) {
        ++it;
        continue;
      }
      // Of 10:00 A, 10:00 B, 10:30 C, B is erased. A programme without a time in between does not
      // reset lastTime.
      if (it->time == lastTime) {
        it = list.erase(it);
        continue;
      }
      if (!headingWritten) {
        out << "\n" << heading << ". " << pageTitle << "\n";
        headingWritten = true;
      }
      out << it->time << " " << it->title << "\n";
      if (!it->description.empty()) out << it->description << "\n";
      if (!it->link.empty()) entry.flags |= AnnounceLinks;
      lastTime = it->time;
      ++it;
    }
  }
}

void WriteAnnounceHeading(ScheduleFile& out, const std::string& heading, std::string_view title) {
  out << "\n" << heading << kAnnounceMarker << title << "\n";
}

void WriteOperatorAnnounce(ScheduleFile& out, const std::string& time, const std::string& brief,
                           const std::string& list) {
  out << time << " " << brief << "\n*** " << list << "\n";
}

}  // namespace tvsched
