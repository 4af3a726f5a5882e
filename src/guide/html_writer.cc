#include "guide/html_writer.h"

#include <date/date.h>
#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "guide/html_assets.h"
#include "records/site_zone.h"
#include "text/utf8.h"

namespace tvsched {

namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::sys_seconds;

// Sunday first, as date::weekday counts.
constexpr std::string_view kWeekdays[] = {
    "\xD0\xB2\xD0\xBE\xD1\x81\xD0\xBA\xD1\x80\xD0\xB5\xD1\x81\xD0\xB5\xD0\xBD\xD1\x8C\xD0\xB5",
    "\xD0\xBF\xD0\xBE\xD0\xBD\xD0\xB5\xD0\xB4\xD0\xB5\xD0\xBB\xD1\x8C\xD0\xBD\xD0\xB8\xD0\xBA",
    "\xD0\xB2\xD1\x82\xD0\xBE\xD1\x80\xD0\xBD\xD0\xB8\xD0\xBA",
    "\xD1\x81\xD1\x80\xD0\xB5\xD0\xB4\xD0\xB0",
    "\xD1\x87\xD0\xB5\xD1\x82\xD0\xB2\xD0\xB5\xD1\x80\xD0\xB3",
    "\xD0\xBF\xD1\x8F\xD1\x82\xD0\xBD\xD0\xB8\xD1\x86\xD0\xB0",
    "\xD1\x81\xD1\x83\xD0\xB1\xD0\xB1\xD0\xBE\xD1\x82\xD0\xB0",
};  // воскресенье, понедельник, ... суббота
constexpr std::string_view kWeekdaysShort[] = {
    "\xD0\xB2\xD1\x81", "\xD0\xBF\xD0\xBD", "\xD0\xB2\xD1\x82", "\xD1\x81\xD1\x80",
    "\xD1\x87\xD1\x82", "\xD0\xBF\xD1\x82", "\xD1\x81\xD0\xB1",
};  // вс, пн, ... сб
constexpr std::string_view kMonths[] = {
    "\xD1\x8F\xD0\xBD\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8F",
    "\xD1\x84\xD0\xB5\xD0\xB2\xD1\x80\xD0\xB0\xD0\xBB\xD1\x8F",
    "\xD0\xBC\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0",
    "\xD0\xB0\xD0\xBF\xD1\x80\xD0\xB5\xD0\xBB\xD1\x8F",
    "\xD0\xBC\xD0\xB0\xD1\x8F",
    "\xD0\xB8\xD1\x8E\xD0\xBD\xD1\x8F",
    "\xD0\xB8\xD1\x8E\xD0\xBB\xD1\x8F",
    "\xD0\xB0\xD0\xB2\xD0\xB3\xD1\x83\xD1\x81\xD1\x82\xD0\xB0",
    "\xD1\x81\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8F\xD0\xB1\xD1\x80\xD1\x8F",
    "\xD0\xBE\xD0\xBA\xD1\x82\xD1\x8F\xD0\xB1\xD1\x80\xD1\x8F",
    "\xD0\xBD\xD0\xBE\xD1\x8F\xD0\xB1\xD1\x80\xD1\x8F",
    "\xD0\xB4\xD0\xB5\xD0\xBA\xD0\xB0\xD0\xB1\xD1\x80\xD1\x8F",
};  // января ... декабря
constexpr std::string_view kTitle =
    "\xD0\xA2\xD0\xB5\xD0\xBB\xD0\xB5\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0\xD0\xBC\xD0"
    "\xBC\xD0\xB0";                                             // "Телепрограмма"
constexpr std::string_view kDays = "\xD0\x94\xD0\xBD\xD0\xB8";  // "Дни"
constexpr std::string_view kFind =
    "\xD0\x9D\xD0\xB0\xD0\xB9\xD1\x82\xD0\xB8 \xD0\xBF\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB4\xD0\xB0\xD1"
    "\x87\xD1\x83";  // "Найти передачу"
constexpr std::string_view kClose =
    "\xD0\x97\xD0\xB0\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C";  // "Закрыть"
constexpr std::string_view kDash = "\xE2\x80\x93";               // en dash
constexpr std::string_view kTimeIn = "Время:";
constexpr std::string_view kMade = "Составлено";
constexpr std::string_view kAt = "в";

// The details a block carries (as data-NAME) and the dialog shows, in the dialog's order, with
// their labels; a field without a label stands on its own line.
struct Field {
  std::string_view name;
  std::string_view label;
};
constexpr Field kFields[] = {
    {"ep", ""},
    {"sub", ""},
    {"desc", ""},
    {"year", "Год:"},
    {"cat", "Жанр:"},
    {"country", "Страна:"},
    {"director", "Режиссёр:"},
    {"actor", "В ролях:"},
    {"writer", "Сценарий:"},
    {"presenter", "Ведущие:"},
    {"marks", ""},
    {"stars", "Рейтинг:"},
};

// Controls (but tab and line feed) and noncharacters are not allowed in an HTML document.
bool AllowedInHtml(char32_t c) {
  if (c == '\t' || c == '\n') return true;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  return (c & 0xFFFE) != 0xFFFE;
}

// `text` as HTML text or as a quoted attribute value, whichever it goes into.
void AppendEscaped(std::string& out, std::string_view text) {
  ForEachCharacter(text, [&](char32_t c, std::string_view bytes) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        if (AllowedInHtml(c)) out.append(bytes);
    }
  });
}

void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendEscaped(out, value);
  out += '"';
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    if (!text.empty()) text += ", ";
    text += item;
  }
  return text;
}

// "5 сезон, 12 серия", "1 сезон", "18 серия".
std::string EpisodeText(const EpisodeNumber& episode) {
  std::vector<std::string> parts;
  if (episode.season) parts.push_back(std::to_string(*episode.season) + " сезон");
  if (episode.episode) parts.push_back(std::to_string(*episode.episode) + " серия");
  return Joined(parts);
}

// The value of each field of kFields for a programme (empty: not shown).
std::vector<std::string> FieldValues(const GuideProgramme& programme) {
  const Credits& credits = programme.credits;
  return {EpisodeText(programme.episode),
          programme.subTitle.empty() ? "" : "«" + programme.subTitle + "»",
          programme.desc,
          programme.year,
          Joined(programme.categories),
          Joined(programme.countries),
          Joined(credits.directors),
          Joined(credits.actors),
          Joined(credits.writers),
          Joined(credits.presenters),
          Joined({programme.hd ? "HD" : "", programme.premiere ? "премьера" : "",
                  programme.subtitles ? "с субтитрами" : "", programme.ageRating}),
          programme.starRating};
}

// The day a moment falls on by the clocks of its offset.
date::sys_days LocalDate(const ZonedStart& start) { return date::floor<date::days>(start.clock()); }

std::string Clock(sys_seconds local) {
  const date::hh_mm_ss<minutes> time{date::floor<minutes>(local - date::floor<date::days>(local))};
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(time.hours().count()) % 24,
                static_cast<int>(time.minutes().count()) % 60);
  return text;
}

// "пятница, 21 мая"
std::string Heading(date::sys_days date) {
  const date::year_month_day ymd{date};
  return std::string(kWeekdays[date::weekday{date}.c_encoding() % 7]) + ", " +
         std::to_string(static_cast<unsigned>(ymd.day())) + " " +
         std::string(kMonths[(static_cast<unsigned>(ymd.month()) + 11) % 12]);
}

// The whole hour at or after a moment, by its own clock.
sys_seconds HourAfter(const ZonedStart& point) {
  return date::ceil<hours>(point.clock()) - point.offset;
}

// One day's grid: the programmes that start on that date by their own clocks, channel by
// channel (the last day's also those of the night after it); the grid runs from the whole hour
// of the day's first start to the day's midnight, or on the last day to the end of its night.
struct Day {
  date::sys_days date;
  std::vector<std::vector<std::size_t>> rows;  // per channel, its programmes' numbers
  ZonedStart first;                            // the earliest start
  ZonedStart last;                             // the latest
  sys_seconds from;
  sys_seconds to;
  std::vector<ZonedStart> known;  // the starts and stops of its programmes, by instant

  long long Minute(sys_seconds moment) const { return date::floor<minutes>(moment - from).count(); }

  // The offset in force at `moment`, as the first start or stop at or after it has it: the
  // clocks change on a whole hour, so an hour's mark that falls between a programme of the old
  // offset and one of the new is more likely to be past the change than before it.
  minutes OffsetAt(sys_seconds moment) const {
    for (const ZonedStart& point : known) {
      if (point.instant >= moment) return point.offset;
    }
    return known.back().offset;
  }

  std::string Id() const {
    const date::year_month_day ymd{date};
    char text[16];
    std::snprintf(text, sizeof text, "d%04d%02u%02u", static_cast<int>(ymd.year()) % 10000,
                  static_cast<unsigned>(ymd.month()) % 13, static_cast<unsigned>(ymd.day()) % 32);
    return text;
  }

  std::string Tab() const {
    const date::year_month_day ymd{date};
    char text[8];
    std::snprintf(text, sizeof text, " %02u.%02u", static_cast<unsigned>(ymd.day()) % 32,
                  static_cast<unsigned>(ymd.month()) % 13);
    return std::string(kWeekdaysShort[date::weekday{date}.c_encoding() % 7]) + text;
  }
};

// The days of the guide, from its programmes' times alone.
std::vector<Day> Days(const GuideSource& guide) {
  const std::size_t channels = guide.ChannelCount();
  const std::optional<date::sys_days> lastDay = guide.LastDay();
  std::map<date::sys_days, Day> byDate;
  std::optional<sys_seconds> nightEnd;  // of the night after the last day, when it has programmes
  for (std::size_t c = 0; c < channels; ++c) {
    for (std::size_t p = 0; p < guide.ProgrammeCount(c); ++p) {
      const GuideTimes times = guide.Times(c, p);
      date::sys_days date = LocalDate(times.start);
      if (lastDay && date > *lastDay) {
        date = *lastDay;
        // The whole hour after its stop, or after its start when it has none.
        const ZonedStart end =
            times.stop.value_or(ZonedStart{times.start.instant + minutes{1}, times.start.offset});
        nightEnd = std::max(nightEnd.value_or(sys_seconds{}), HourAfter(end));
      }
      Day& day = byDate[date];
      if (day.rows.empty()) {
        day.rows.resize(channels);
        day.first = day.last = times.start;
      }
      day.rows[c].push_back(p);
      if (times.start.instant < day.first.instant) day.first = times.start;
      if (times.start.instant >= day.last.instant) day.last = times.start;
    }
  }
  std::vector<Day> days;
  for (auto& [date, day] : byDate) {
    day.date = date;
    day.from = date::floor<hours>(day.first.clock()) - day.first.offset;
    day.to = sys_seconds{date + date::days{1}} - day.last.offset;
    if (lastDay && date == *lastDay && nightEnd) day.to = std::max(day.to, *nightEnd);
    days.push_back(std::move(day));
  }
  return days;
}

// The starts and stops of a day's programmes, for the offsets of its ruler.
void KnowTimes(const GuideSource& guide, Day& day) {
  day.known.clear();
  for (std::size_t c = 0; c < day.rows.size(); ++c) {
    for (const std::size_t p : day.rows[c]) {
      const GuideTimes times = guide.Times(c, p);
      day.known.push_back(times.start);
      if (times.stop) day.known.push_back(*times.stop);
    }
  }
  std::stable_sort(day.known.begin(), day.known.end(),
                   [](const ZonedStart& a, const ZonedStart& b) { return a.instant < b.instant; });
}

void AppendRuler(std::string& out, const Day& day) {
  out +=
      "<div class=\"row ruler\" aria-hidden=\"true\"><div class=\"name\"></div>"
      "<div class=\"track\">";
  for (sys_seconds tick = day.from; tick < day.to; tick += hours{1}) {
    out += "<span style=\"--s:" + std::to_string(day.Minute(tick)) + "\">" +
           Clock(tick + day.OffsetAt(tick)) + "</span>";
  }
  out += "</div></div>\n";
}

void AppendBlock(std::string& out, const Day& day, const GuideChannel& channel,
                 const GuideProgramme& programme, const std::optional<GuideTimes>& next) {
  const sys_seconds start = std::clamp(programme.start.instant, day.from, day.to);
  sys_seconds end = programme.stop ? std::min(programme.stop->instant, day.to) : day.to;
  if (next && next->start.instant >= start) end = std::min(end, next->start.instant);
  end = std::max(end, start);
  const long long at = day.Minute(start);

  std::string time = Clock(programme.start.clock());
  if (programme.stop) time += std::string(kDash) + Clock(programme.stop->clock());

  out += "<button type=\"button\" class=\"p\"";
  AppendAttribute(out, "data-channel", channel.xmltvId);
  AppendAttribute(out, "data-start", XmltvTime(programme.start));
  AppendAttribute(out, "data-time", Heading(LocalDate(programme.start)) + ", " + time);
  const std::vector<std::string> values = FieldValues(programme);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!values[i].empty()) AppendAttribute(out, "data-" + std::string(kFields[i].name), values[i]);
  }
  AppendAttribute(out, "title", programme.title);
  out += " style=\"--s:" + std::to_string(at) + ";--d:" + std::to_string(day.Minute(end) - at) +
         "\"><span class=\"t\">" + Clock(programme.start.clock()) + "</span><span class=\"n\">";
  AppendEscaped(out, programme.title);
  out += "</span></button>\n";
}

// What is written so far, handed to the sink in pieces of about this size.
constexpr std::size_t kPiece = 64 * 1024;

bool AppendDay(std::string& out, const GuideSource& guide, Day& day, const ByteSink& sink) {
  KnowTimes(guide, day);
  out += "<section class=\"day\" id=\"" + day.Id() + "\" data-from=\"" +
         std::to_string(day.from.time_since_epoch().count()) + "\" data-to=\"" +
         std::to_string(day.to.time_since_epoch().count()) + "\">\n<h2>" + Heading(day.date) +
         "</h2>\n<div class=\"grid\" style=\"--len:" + std::to_string(day.Minute(day.to)) +
         "\"><div class=\"rows\">\n";
  AppendRuler(out, day);
  for (std::size_t c = 0; c < guide.ChannelCount(); ++c) {
    const GuideChannel& channel = guide.Channel(c);
    out += "<div class=\"row\"><h3 class=\"name\">";
    AppendEscaped(out, channel.name);
    out += "</h3><div class=\"track\">\n";
    const std::vector<std::size_t>& row = day.rows[c];
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::optional<GuideTimes> next =
          i + 1 < row.size() ? std::optional(guide.Times(c, row[i + 1])) : std::nullopt;
      AppendBlock(out, day, channel, guide.Programme(c, row[i]), next);
      if (out.size() >= kPiece) {
        if (!sink(out)) return false;
        out.clear();
      }
    }
    out += "</div></div>\n";
  }
  out += "<div class=\"now\" hidden></div>\n</div></div>\n</section>\n";
  day.known = {};
  return true;
}

// "Время: Europe/Moscow (UTC+03:00). Составлено 21 мая 2010 в 10:40."
std::string MadeLine(const SiteZone& zone, sys_seconds made) {
  const minutes offset = date::floor<minutes>(zone.zone().get_info(made).offset);
  const long long east = offset.count();
  char utc[16];
  std::snprintf(utc, sizeof utc, "UTC%c%02lld:%02lld", east < 0 ? '-' : '+',
                (east < 0 ? -east : east) / 60 % 100, (east < 0 ? -east : east) % 60);
  const sys_seconds local = made + offset;
  const date::year_month_day ymd{date::floor<date::days>(local)};
  std::string line = std::string(kTimeIn) + " ";
  AppendEscaped(line, zone.zone().name());
  line += " (" + std::string(utc) + "). " + std::string(kMade) + " " +
          std::to_string(static_cast<unsigned>(ymd.day())) + " " +
          std::string(kMonths[(static_cast<unsigned>(ymd.month()) + 11) % 12]) + " " +
          std::to_string(static_cast<int>(ymd.year())) + " " + std::string(kAt) + " " +
          Clock(local) + ".";
  return line;
}

}  // namespace

bool WriteHtmlGuide(const GuideSource& guide, const SiteZone& zone, sys_seconds made,
                    const ByteSink& sink) {
  std::vector<Day> days = Days(guide);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'; base-uri 'none'; "
      "form-action 'none'\">\n<title>";
  out += kTitle;
  out += "</title>\n<style>";
  out += kGuideStyle;
  out += "</style>\n</head>\n<body>\n<header>\n<h1>";
  out += kTitle;
  out += "</h1>\n<nav aria-label=\"";
  out += kDays;
  out += "\">";
  for (const Day& day : days) out += "<a href=\"#" + day.Id() + "\">" + day.Tab() + "</a>";
  out += "</nav>\n<div class=\"find\"><input type=\"search\" id=\"find\" autocomplete=\"off\"";
  AppendAttribute(out, "placeholder", kFind);
  AppendAttribute(out, "aria-label", kFind);
  out += "><output id=\"found\" for=\"find\"></output></div>\n<p class=\"made\">" +
         MadeLine(zone, made) + "</p>\n</header>\n<main>\n";
  for (Day& day : days) {
    if (!AppendDay(out, guide, day, sink)) return false;
  }
  out +=
      "</main>\n<dialog id=\"about\" aria-labelledby=\"about-title\">\n"
      "<button type=\"button\" class=\"close\"";
  AppendAttribute(out, "aria-label", kClose);
  out += ">&times;</button>\n<h2 id=\"about-title\">";
  out += kTitle;
  out += "</h2>\n<p class=\"when\">&nbsp;</p>\n";
  for (const Field& field : kFields) {
    out += "<p data-field=\"" + std::string(field.name) + "\">";
    if (!field.label.empty()) out += "<b>" + std::string(field.label) + "</b> ";
    out += "<span>&nbsp;</span></p>\n";
  }
  out += "</dialog>\n<script>";
  out += kGuideScript;
  out += "</script>\n</body>\n</html>\n";
  return sink(out);
}

std::string HtmlGuide(const GuideSource& guide, const SiteZone& zone, sys_seconds made) {
  return WholeDocument(
      [&](const ByteSink& sink) { return WriteHtmlGuide(guide, zone, made, sink); });
}

}  // namespace tvsched
