/*
 * Turns argv into a CommandLine, or into a failure whose message says what was refused, and writes
 * the help and man page texts. Both rest on one table, kOptions, so an option added there is
 * parsed, listed and documented without further code. The parser looks each argument up in the
 * table, checks that a run or a grabber takes it, reads its value and lets the entry's own
 * function write it into the CommandLine. Words that are not options are gathered on the way and
 * judged after the last argument, because they may change the mode. Whether the program is a run
 * or a grabber is settled first, from argv[0], and decides which options and words are allowed.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "config/channel_config.h"
#include "run/version.h"
#include "settings/settings.h"
#include "util/ascii.h"
#include "util/roff.h"
#include "util/url.h"
#include "util/whole_number.h"
#include "util/wrapped.h"

namespace tvsched {

namespace {

// Run and Grabber exclude each other: an option marked with one is refused by CheckPlace in the
// other, and is neither listed in its help nor suggested there for a slip.
enum class Where { Both, Run, Grabber };

// One option: its names, its value ("N", "FILE", or none), where it is taken, what --help says
// of it, what the man page says of it (when more than --help), for a grabber's option where a
// run takes that setting from instead, how it is kept, and the range of a number.
struct Option {
  std::string_view name;
  // Empty when there is none. Find and UnknownOption test for that before they compare, so that an
  // empty name matches nothing.
  std::string_view shortName;
  // Printed in the help as it stands, and also tested: empty means the option takes no value, and
  // exactly "N" makes ValueOf read a number between `least` and `most`. Any other text is only a
  // label for a value passed on as typed.
  std::string_view value;
  Where where;
  std::string_view help;
  std::string_view man;
  // Used by CheckPlace alone, after a semicolon in its message, so it must read on from there.
  // When empty, the message tells the user to run the program under the grabber's name.
  std::string_view inARun;
  // A plain function pointer, so the lambdas in the table can capture nothing. `value` is empty
  // for an option without one, and `number` is 0 unless the value is an "N".
  void (*apply)(CommandLine& line, const std::string& value, int number);
  // Both ends are allowed values. They are read only for an "N" option; other entries leave them
  // at 0.
  int least = 0;
  int most = 0;
};

using Mode = CommandLine::Mode;

// The order here is the order in the help and the man page, and settles which of two equally near
// names is suggested. Entries are filled by position, so an empty "" must stay where a field has
// nothing to say. TVSCHED_VERSION has to be a string literal, as it is joined to its neighbours at
// compile time. Options that choose a mode overwrite one another, so the last one on the command
// line decides.
constexpr Option kOptions[] = {
    {"--help", "-h", "", Where::Both, "this text",
     "Print the usage, the options, the settings and the exit statuses, and exit.", "",
     [](CommandLine& l, const std::string&, int) { l.mode = Mode::Help; }},
    {"--version", "", "", Where::Both, "the version",
     "Print the version (tvsched " TVSCHED_VERSION ") and exit.", "",
     [](CommandLine& l, const std::string&, int) { l.mode = Mode::Version; }},
    {"--quiet", "-q", "", Where::Both,
     "no banner and no progress line; warnings and errors still go to stderr (a grab's: only "
     "errors)",
     "In a run: no banner and no progress line; warnings and errors still go to stderr. In a "
     "grab: only errors on stderr (no banner, no progress line, no warnings).",
     "", [](CommandLine& l, const std::string&, int) { l.quiet = true; }},
    {"--xmltv", "", "FILE", Where::Run, "also write the guide as XMLTV to FILE",
     "In a run, also write the guide as XMLTV to FILE. Not for a page dump or a grab.", "",
     [](CommandLine& l, const std::string& v, int) { l.xmltvFile = v; }},
    {"--html", "", "FILE", Where::Both, "also write the guide as a web page to FILE",
     "In a run or a grab, also write the guide as a web page to FILE. Not for a page dump.", "",
     [](CommandLine& l, const std::string& v, int) { l.htmlFile = v; }},
    {"--jobs", "", "N", Where::Both, "read N pages of each site at a time (TVSCHED_JOBS, 4)",
     "Read N pages of each site at a time, 1 to 16 (default TVSCHED_JOBS or 4). The files and "
     "the progress line are those of a run that reads one page at a time; --jobs 1 is that run, "
     "request for request.",
     "", [](CommandLine& l, const std::string&, int n) { l.jobs = n; }, 1, kMaxJobs},
    {"--no-cache", "", "", Where::Both, "without the page cache", "Run without the page cache.", "",
     [](CommandLine& l, const std::string&, int) { l.noCache = true; }},
    {"--refresh", "", "", Where::Both, "ask the sites for every page anew, and keep what comes",
     "Ask the sites for every page anew, and keep what comes in the page cache.", "",
     [](CommandLine& l, const std::string&, int) { l.refresh = true; }},
    {"--sites", "", "", Where::Both,
     "list the channel site definitions in use, where each comes from, and their channels",
     "List the channel site definitions in use (the user's own, read first from "
     "TVSCHED_SITES_DIR or ~/.config/tvsched/sites, and the built-in ones), where each comes "
     "from, and the channels each reads with their sites' addresses, and exit.",
     "", [](CommandLine& l, const std::string&, int) { l.mode = Mode::Sites; }},
    {"--try-site", "", "FILE", Where::Both,
     "read the page URL [DATE] with the site definition FILE; print what it finds",
     "Read one day of a channel site with the definition in FILE: the day page URL (or, when URL "
     "is only the site's address, the definition's day page on it for DATE, YYYY-MM-DD, today "
     "when none) and its telecast pages, and print each telecast it finds on a line (its time, "
     "title, link and notes), then the count, and the landmarks it did not find. Status 3 when "
     "a page did not load or the day page holds none of its landmarks.",
     "",
     [](CommandLine& l, const std::string& v, int) {
       // A later mode option replaces only the mode: after "--try-site F --version" the mode is
       // Version and siteFile still holds F.
       l.mode = Mode::TrySite;
       l.siteFile = v;
     }},
    {"--description", "", "", Where::Grabber, "the grabber's description, in one line",
     "Print the grabber's one-line description, by which programs such as tvheadend list it, "
     "and exit.",
     "", [](CommandLine& l, const std::string&, int) { l.mode = Mode::Description; }},
    {"--capabilities", "", "", Where::Grabber, "what the grabber can do, for XMLTV's tools",
     "Print the grabber's capabilities, baseline and manualconfig, one a line, and exit.", "",
     [](CommandLine& l, const std::string&, int) { l.mode = Mode::Capabilities; }},
    {"--configure", "", "", Where::Grabber,
     "write the configuration file, every offered channel on (switches already made stay)",
     "Read the operator's channel list and write the configuration file with every offered "
     "channel on, as a run's first save would; channels already switched off stay off. Edit the "
     "file afterwards to switch channels or their announces off, or to set the days.",
     "a run writes channels.ini itself, on every run",
     [](CommandLine& l, const std::string&, int) { l.mode = Mode::Configure; }},
    {"--list-channels", "", "", Where::Grabber, "print the offered channels as an XMLTV document",
     "Print the channels the operator offers as an XMLTV document (their channel elements), and "
     "exit.",
     "a run lists them in channels.ini",
     [](CommandLine& l, const std::string&, int) { l.mode = Mode::ListChannels; }},
    {"--config-file", "", "FILE", Where::Grabber,
     "the configuration, in the form of channels.ini (~/.xmltv/tv_grab_ru_tvsched.conf)",
     "The grabber's configuration, in the form of channels.ini (default "
     "~/.xmltv/tv_grab_ru_tvsched.conf, whose folder is made when it is missing). A link is "
     "followed; a FIFO or /dev/null is read as it is, and not rewritten by a grab. A folder or a "
     "file that cannot be read is one message, status 2.",
     "a run reads channels.ini in the working directory",
     [](CommandLine& l, const std::string& v, int) { l.configFile = v; }},
    {"--days", "", "N", Where::Grabber, "grab N days (the configuration's days)",
     "Grab N days (1 to 366) instead of the configuration file's days; the file keeps its own.",
     "a run reads its days from channels.ini",
     [](CommandLine& l, const std::string&, int n) { l.days = n; }, 1, kMaxDays},
    {"--offset", "", "N", Where::Grabber, "start N days after today (0)",
     "Start N days after today (0 to 9999; default 0, today).", "a run starts with today",
     [](CommandLine& l, const std::string&, int n) { l.offset = n; }, 0, 9999},
    {"--output", "", "FILE", Where::Grabber, "write the document to FILE (standard output)",
     "Write the document to FILE (replaced in one piece when the grab has finished) instead of "
     "standard output.",
     "a run writes schedule.new, and the guide with --xmltv FILE",
     [](CommandLine& l, const std::string& v, int) { l.outputFile = v; }},
};

// Takes "--jobs" and "--jobs=4" alike, but "=" only for an option that has a value: "--quiet=1"
// finds nothing and is reported as unknown. The result points into the static table, so it stays
// valid; null means no match.
const Option* Find(std::string_view argument) {
  for (const Option& option : kOptions) {
    if (argument == option.name || (!option.shortName.empty() && argument == option.shortName)) {
      return &option;
    }
    // The character after the name must be "=", or a longer word that merely begins with an
    // option's name would match. The size test comes first so that this character exists.
    if (!option.value.empty() && argument.size() > option.name.size() &&
        argument.substr(0, option.name.size()) == option.name &&
        argument[option.name.size()] == '=') {
      return &option;
    }
  }
  return nullptr;
}

std::string SeeHelp(bool grabber) {
  return std::string(" (see ") + (grabber ? kGrabberName : "tvsched") + " --help)";
}

// For an option that is not Both, the two sides agree in two cases: a Grabber option in a grabber
// (true == true) and a Run option in a run (false == false).
bool TakenHere(const Option& option, bool grabber) {
  return option.where == Where::Both || (option.where == Where::Grabber) == grabber;
}

// The edits (a character put in, left out or changed, or two neighbours swapped) that make one
// text the other.
std::size_t EditDistance(std::string_view from, std::string_view to) {
  // Three rows of the table of the distances between the beginnings of the two texts.
  std::vector<std::size_t> beforeLast(to.size() + 1), last(to.size() + 1), row(to.size() + 1);
  // The row for an empty `from`: making the first j characters of `to` out of nothing takes j
  // insertions.
  for (std::size_t j = 0; j <= to.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      // The cheapest of leaving out a character of `from`, putting in one of `to`, and keeping or
      // changing the pair, where the comparison adds 0 for equal characters and 1 for different
      // ones.
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (from[i - 1] != to[j - 1])});
      // Two swapped neighbours count as one edit, not two. For "--hlep" and "--help", at i = 5 and
      // j = 5 the pairs "le" and "el" cross, so the result is beforeLast[3] + 1 = 0 + 1 = 1. The
      // tests for i and j keep the indexes from going below 0, and keep beforeLast from being read
      // before it holds a real row.
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        row[j] = std::min(row[j], beforeLast[j - 2] + 1);
      }
    }
    // Moves the rows on by one without copying: the old `last` becomes beforeLast, the finished
    // row becomes `last`, and the oldest is left in `row` to be overwritten. The order of the two
    // swaps matters.
    std::swap(beforeLast, last);
    std::swap(last, row);
  }
  // The swaps have put the finished row in `last`. With an empty `from` the loop never ran and
  // this is to.size(), which is also right.
  return last[to.size()];
}

// An option that is not one of the table's, with the nearest of those taken here when it looks
// like a slip: it begins with what was typed, or is a few edits from it (a third of its
// length); of two as near, the one that begins with what was typed.
std::string UnknownOption(std::string_view argument, bool grabber) {
  // The value is cut off so that it does not count as edits: "--job=4" is compared as "--job", one
  // edit from "--jobs". Without "=", find gives npos and the whole argument is kept.
  const std::string_view typed = argument.substr(0, argument.find('='));
  std::string_view nearest;
  std::size_t fewest = 0;
  for (const Option& option : kOptions) {
    if (!TakenHere(option, grabber)) continue;
    for (const std::string_view known : {option.name, option.shortName}) {
      if (known.empty()) continue;
      const std::size_t edits = EditDistance(typed, known);
      // Needs four characters, since "--" and one letter would fit too many names. "--h" is
      // therefore judged by edits alone: it is one edit from "-h", and 3 * 1 is not more than 3,
      // so "-h" is suggested.
      const bool begins = typed.size() > 3 && known.starts_with(typed);
      // Multiplying by 3 avoids rounding a third down. "--dyas" is one edit from "--days", and 3
      // is within 6; "-x" is also one edit from "-h", but 3 is more than 2, so it gets no
      // suggestion.
      if (!begins && 3 * edits > std::max(typed.size(), known.size())) continue;
      // Fewer edits win even over a name that begins with what was typed; the beginning only
      // breaks a tie. On a full tie the earlier entry of the table stays.
      if (nearest.empty() || edits < fewest ||
          (edits == fewest && begins && !nearest.starts_with(typed))) {
        nearest = known;
        fewest = edits;
      }
    }
  }
  const std::string unknown = "unknown option \"" + std::string(argument) + "\"";
  if (nearest.empty()) return unknown + SeeHelp(grabber);
  return unknown + "; did you mean " + std::string(nearest) + "?";
}

// A word where a run takes none, and a page dump an http or https address: the option it was
// likely meant for, from what it names.
std::string NotAnAddress(const std::string& word) {
  const std::string text =
      "\"" + word + "\" is neither an option nor a page address (http:// or https://)";
  // Only the comparison is in lower case, so "GUIDE.XML" is recognized while the suggestion
  // repeats the word as the user typed it.
  const std::string lowered = AsciiLowered(word);
  for (const auto& [ending, option] :
       {std::pair{".xml", "--xmltv"}, std::pair{".html", "--html"}, std::pair{".htm", "--html"}}) {
    if (lowered.ends_with(ending)) return text + "; did you mean " + option + " " + word + "?";
  }
  // Always the run's help, since CheckWords has already turned away a grabber's words before it
  // asks for this message.
  return text + SeeHelp(false);
}

// A whole number from the option's least to its most.
Result<int> Count(const std::string& text, const Option& option) {
  // The bounds are ints, so a number within them survives the cast below.
  if (const auto count = WholeNumber(text, option.least, option.most)) {
    return static_cast<int>(*count);
  }
  return Fail("the option \"" + std::string(option.name) + "\" needs a whole number from " +
              std::to_string(option.least) + " to " + std::to_string(option.most) + ", not \"" +
              text + "\"");
}

// An option of a run or of a grab given to the other.
Status CheckPlace(const Option& option, bool grabber) {
  if (option.where == Where::Grabber && !grabber) {
    // For "--days" in a run the message ends with "; a run reads its days from channels.ini",
    // which points to the setting that does the same there.
    return Fail(std::string(option.name) + " is an option of " + kGrabberName +
                (option.inARun.empty() ? " (run the program under that name)"
                                       : "; " + std::string(option.inARun)));
  }
  if (option.where == Where::Run && grabber) {
    return Fail(std::string(option.name) +
                " is for a run; a grabber writes its document to standard output or --output");
  }
  return {};
}

// An option's value, and its number when it is one.
struct OptionValue {
  std::string text;
  int number = 0;
};

// The value of the option in `argument` (argv[i]): after its "=", or the next argument, which
// `i` then moves past. Nothing for an option without a value.
Result<OptionValue> ValueOf(const Option& option, std::string_view argument, int argc, char** argv,
                            int& i, bool grabber) {
  OptionValue value;
  if (option.value.empty()) return value;
  // Find has already matched the argument, so an "=" in this place can only be the one between
  // name and value. Nothing after it gives an empty text, not a missing value.
  if (argument.size() > option.name.size() && argument[option.name.size()] == '=') {
    value.text = std::string(argument.substr(option.name.size() + 1));
  } else if (i + 1 < argc) {
    // The next argument is taken whatever it looks like, even with a dash in front: "--offset -1"
    // takes "-1" as the value, and Count then refuses it as below 0. Moving `i` here keeps the
    // caller's loop from reading the value again as a word or an option.
    value.text = argv[++i];
  } else {
    return Fail("the option \"" + std::string(option.name) + "\" needs a value" + SeeHelp(grabber));
  }
  if (option.value == "N") {
    const Result<int> counted = Count(value.text, option);
    if (!counted) return counted.failure();
    value.number = *counted;
  }
  return value;
}

// What the words that are not options make of the mode.
Status CheckWords(CommandLine& line) {
  if (line.mode == Mode::TrySite && (line.words.empty() || line.words.size() > 2)) {
    return Fail("--try-site reads one page: tvsched --try-site FILE URL [DATE]");
  }
  if (line.mode == Mode::Sites && !line.words.empty()) return Fail("--sites takes no address");
  // --try-site is the exception because its page address and date are words, and a grabber takes
  // that option too.
  if (line.grabber && !line.words.empty() && line.mode != Mode::TrySite)
    return Fail("a grabber takes no address" + SeeHelp(true));
  // No option asks for a page dump; the first word alone does. Only that word is checked here, and
  // words after it are left in `words` as they are.
  if (line.mode == Mode::Run && !line.words.empty()) {
    if (!IsWebAddress(line.words[0])) return Fail(NotAnAddress(line.words[0]));
    line.mode = Mode::Dump;
  }
  // Must follow the change to Dump above, or "--xmltv FILE URL" would pass as a run. When both
  // options were given, --xmltv is the one named.
  if (line.mode == Mode::Dump && (line.xmltvFile || line.htmlFile)) {
    return Fail(std::string(line.xmltvFile ? "--xmltv" : "--html") +
                " is for a run, not a page dump");
  }
  return {};
}

std::string OptionLines(Where where) {
  std::string out;
  for (const Option& option : kOptions) {
    if (option.where != where && option.where != Where::Both) continue;
    std::string names = "  " + std::string(option.name);
    if (!option.value.empty()) names += " " + std::string(option.value);
    if (!option.shortName.empty()) names += ", " + std::string(option.shortName);
    // The help texts start in column 24: "  --jobs N" has 10 characters and gets 14 blanks. Names
    // longer than that keep a line to themselves, and the help starts on the next one behind 24
    // blanks.
    if (names.size() < 24) names.resize(24, ' ');
    out += names.size() > 24 ? names + "\n" + Wrapped(std::string(24, ' '), option.help)
                             : Wrapped(names, option.help);
  }
  return out;
}

}  // namespace

bool StartedAsGrabber(int argc, char** argv) {
  // A program can be started with no arguments at all, not even its name; argv[0] is then null and
  // must not be made into a string_view.
  if (argc <= 0) return false;
  const std::string_view program = argv[0];
  const std::size_t slash = program.rfind('/');
  // Compares only what follows the last slash, so a link with the grabber's name in any folder
  // works. The whole name must match; a suffix makes it an ordinary run.
  return program.substr(slash == std::string_view::npos ? 0 : slash + 1) == kGrabberName;
}

// Stops at the first argument that is wrong and returns its message. Options and words may be
// mixed in any order, and an option given twice keeps the later value, as each is applied when it
// is met.
Result<CommandLine> ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  line.grabber = StartedAsGrabber(argc, argv);
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // An empty argument counts as a word, and the test for it must come before argument[0] is
    // read. A single "-" is not a word here: it goes on to the lookup and is reported as an
    // unknown option.
    if (optionsEnded || argument.empty() || argument[0] != '-') {
      line.words.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const Option* option = Find(argument);
    if (!option) return Fail(UnknownOption(argument, line.grabber));
    // Compares the long name of the entry found, so "-h" ends here too. Returning at once means
    // that nothing after it is checked, nor the words before it; a wrong option earlier on the
    // line has already been reported.
    if (option->name == "--help") {
      line.mode = Mode::Help;
      return line;
    }
    // Comes before the value is read, so that "tvsched --days" is told where the option belongs
    // and not that it lacks a value.
    if (Status allowed = CheckPlace(*option, line.grabber); !allowed) return allowed.failure();
    Result<OptionValue> value = ValueOf(*option, argument, argc, argv, i, line.grabber);
    if (!value) return value.failure();
    option->apply(line, value->text, value->number);
  }
  // Waits for the end of the loop because an option may follow the words it concerns, as in
  // "tvsched URL --try-site FILE".
  if (Status words = CheckWords(line); !words) return words.failure();
  return line;
}

// Gives one .TP paragraph for each entry: a tag line, then the text. Requests count only at the
// start of a line, so each piece has to end with a newline.
std::string OptionsManText() {
  std::string text;
  for (const Option& option : kOptions) {
    text += ".TP\n";
    // The value is tested first, so an option with both a value and a short name would appear
    // without the short one; the table has none. .BI and .BR alternate fonts between their
    // arguments and join them without blanks, which is why the blanks stand inside the quotes.
    if (!option.value.empty()) {
      text += ".BI " + RoffText(option.name) + " \" " + std::string(option.value) + "\"\n";
    } else if (!option.shortName.empty()) {
      text += ".BR " + RoffText(option.shortName) + " \", \" " + RoffText(option.name) + "\n";
    } else {
      text += ".B " + RoffText(option.name) + "\n";
    }
    text += RoffText(option.man) + "\n";
    if (option.where == Where::Grabber) text += "Only as " + std::string(kGrabberName) + ".\n";
  }
  return text;
}

std::string DescriptionText() {
  return "Russia: the NTV+ satellite operator and the sites of six of its channels (tvsched)";
}

std::string VersionText() { return "tvsched " + VersionNumber(); }

// The two kinds differ in their opening, their options and the last line; the files, settings and
// exit statuses between are shared.
std::string UsageText(bool grabber) {
  std::string text;
  if (grabber) {
    text =
        "Usage: tv_grab_ru_tvsched [OPTION]...\n"
        "An XMLTV grabber: writes the guide of the NTV+ channels as an XMLTV document.\n\n"
        "Options:\n" +
        OptionLines(Where::Grabber);
    text += Wrapped("",
                    "The configuration is in the form of channels.ini (see tvsched --help); "
                    "--configure writes it. Lost pages are named on stderr (not with --quiet), "
                    "and the grab still ends with 0 when the guide has programmes; pages that a "
                    "site's change made unreadable are named even with --quiet, and end it "
                    "with 3.");
  } else {
    text =
        "Usage:\n"
        "  tvsched [OPTION]...     write schedule.new from the sites as channels.ini says\n"
        "  tvsched URL [ansi|oem]  print the element tree of a page (read as UTF-8, or as\n"
        "                          CP1251 or CP866)\n"
        "  tvsched --try-site FILE URL [DATE]\n"
        "                          read a channel site's day with the definition FILE\n\n"
        "Options:\n" +
        OptionLines(Where::Run);
    text += "\n" + Wrapped("",
                           "Started as tv_grab_ru_tvsched, the program is an XMLTV grabber "
                           "(tv_grab_ru_tvsched --help).");
  }
  // The raw text is printed exactly as it stands, indentation included, and its first newline
  // makes the blank line after the part above. The settings are put in from SettingsText, so the
  // proxy lines that follow must keep in step with its columns by hand.
  text += R"(
Files (in the working directory):
  channels.ini  the first line "days 7 announces +" (days to read, then + or -
                for announces), then a line "ID + +" for each channel: - in the
                first column switches the channel off, in the second its
                announces. Made by the first run, rewritten by every run (the
                old file is kept as channels.ini.bak when a line is not read).
  schedule.new  the schedule, replaced when a run ends; a canceled run leaves
                what it wrote in schedule.new.partial.
Both are CP1251 text; on a UTF-8 terminal: iconv -f CP1251 schedule.new

Settings (environment variables):
)" + SettingsText() +
          R"(  http_proxy, https_proxy, no_proxy
                            proxies; localhost is always reached directly

Exit statuses:
  0    the run lost no page; the page was dumped
  1    internal error, or schedule.new, a guide or a grab's standard output
       could not be written
  2    a setting, an argument or an output file is not valid (nothing touched)
  3    pages could not be loaded, or held nothing tvsched can read (the site
       may have changed; the run says which); the channel list, every day page
       of the operator or the dumped page could not be read (then nothing was
       written)
  4    another run is working in the same folder, or its lock cannot be taken
       (nothing touched)
  128+N  canceled by signal N: 130 for Ctrl+C, 143 for SIGTERM (the last
       schedule.new and guides stay as they were)
)";
  if (grabber) {
    text += "A canceled grab writes nothing.\n";
  }
  return text;
}

}  // namespace tvsched
