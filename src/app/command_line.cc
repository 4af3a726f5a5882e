/*
 * Turns the arguments into a CommandLine and supplies the texts that describe the program. Options
 * are looked up in three tables by what they need: a mode, a file name or a number; the few plain
 * switches are compared directly. The loop only gathers; conflicts between options and the final
 * mode are settled after it, so the order of the arguments does not matter to them. A failure
 * leaves its reason in `error` and gives no CommandLine.
 */
#include "app/command_line.h"

#include "app/settings.h"

#include <cstdlib>
#include <string_view>

namespace tvsched {

#ifndef TVSCHED_VERSION
// Must be a string literal, also when the build sets it, because VersionText joins it to the
// literal before it.
#define TVSCHED_VERSION "unknown"
#endif

namespace {

// "--days 3" or "--days=3": the option's value, from the next argument when it is not attached.
std::optional<std::string> OptionValue(std::string_view argument, std::string_view option, int argc,
                                       char** argv, int& i, std::string& error) {
  // An attached value ends here even when it is empty: "--days=" gives "" and leaves the next
  // argument alone, and Count then refuses the empty text.
  if (argument.size() > option.size() && argument[option.size()] == '=') {
    return std::string(argument.substr(option.size() + 1));
  }
  if (i + 1 >= argc) {
    error = "the option \"" + std::string(option) + "\" needs a value (see tvsched --help)";
    return std::nullopt;
  }
  // Moving the caller's index makes its loop skip the value. The value is taken whatever it looks
  // like, so "--days -3" hands "-3" to Count instead of reading it as an option.
  return std::string(argv[++i]);
}

// A whole number from `least` to `most`; none, with `error` set, for anything else.
std::optional<int> Count(const std::string& text, std::string_view option, int least, int most,
                         std::string& error) {
  // At most four digits, so that std::stoi can neither throw nor overflow: "0012" is 12, but
  // "00012" is refused. Signs and blanks fail the digit test.
  bool digits = !text.empty() && text.size() <= 4;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (digits && std::stoi(text) >= least && std::stoi(text) <= most) return std::stoi(text);
  // An upper limit of 9999 is worded as no limit: "--days 0" is told "from 1 on", while --jobs
  // names both its ends.
  error = "the option \"" + std::string(option) + "\" needs a whole number from " +
          std::to_string(least) + (most < 9999 ? " to " + std::to_string(most) : " on") +
          ", not \"" + text + "\"";
  return std::nullopt;
}

// True for the bare name or the name followed by "=", so "--days" and "--days=3" match but
// "--daysx" does not.
bool Is(std::string_view argument, std::string_view option) {
  return argument == option ||
         (argument.size() > option.size() && argument.substr(0, option.size()) == option &&
          argument[option.size()] == '=');
}

// The options that ask for a mode of their own, those that name a file and those that count;
// `grabber` marks the grabber's own, which make the program a grabber.
struct ModeOption {
  std::string_view name;
  CommandLine::Mode mode;
  bool grabber;
};
// --version stays out of the grabber's own options because a plain run answers it too.
constexpr ModeOption kModeOptions[] = {
    {"--version", CommandLine::Mode::Version, false},
    {"--description", CommandLine::Mode::Description, true},
    {"--capabilities", CommandLine::Mode::Capabilities, true},
    {"--configure", CommandLine::Mode::Configure, true},
};

// The member pointer lets one branch of the parser store the value of every file option.
struct FileOption {
  std::string_view name;
  std::optional<std::string> CommandLine::*file;
  bool grabber;
};
constexpr FileOption kFileOptions[] = {
    {"--xmltv", &CommandLine::xmltvFile, false},
    {"--html", &CommandLine::htmlFile, false},
    {"--config-file", &CommandLine::configFile, true},
    {"--output", &CommandLine::outputFile, true},
};

// `keep` is a function and not a member pointer because the fields differ in type: `jobs` and
// `days` are optional, `offset` is a plain int.
struct CountOption {
  std::string_view name;
  int least;
  int most;
  bool grabber;
  void (*keep)(CommandLine& line, int number);
};
constexpr CountOption kCountOptions[] = {
    {"--jobs", 1, kMaxJobs, false, [](CommandLine& line, int number) { line.jobs = number; }},
    {"--days", 1, 9999, true, [](CommandLine& line, int number) { line.days = number; }},
    {"--offset", 0, 9999, true, [](CommandLine& line, int number) { line.offset = number; }},
};

// Gives the first table row that matches, or null. With `withValue` the "=value" form matches too;
// without it the argument must equal the name, so "--version=1" ends as an unknown option.
template <typename Option, std::size_t N>
const Option* Find(const Option (&options)[N], std::string_view argument, bool withValue) {
  for (const Option& option : options) {
    if (withValue ? Is(argument, option.name) : argument == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

// Later options overwrite earlier ones of the same name, and the first argument that is not
// understood ends the parse.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string& error) {
  CommandLine line;
  if (argc > 0) {
    const std::string_view program = argv[0];
    const std::size_t slash = program.rfind('/');
    // Compares only the last part of the path: in "/usr/bin/tv_grab_ru_tvsched" the last slash is
    // at 8, so the name starts at 9. Without a slash the whole text is compared.
    line.grabber = program.substr(slash == std::string_view::npos ? 0 : slash + 1) == kGrabberName;
  }
  bool optionsEnded = false;
  // Kept apart from line.mode until the loop ends, since without it the mode depends on whether
  // any words came. The last mode option wins.
  std::optional<CommandLine::Mode> asked;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // An empty argument counts as a word, which also keeps argument[0] from being read on empty
    // text. After "--" everything is a word, even with a leading dash.
    if (optionsEnded || argument.empty() || argument[0] != '-') {
      line.words.emplace_back(argument);
      continue;
    }
    std::optional<std::string> value;
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      // Help returns at once, so the arguments after it and the conflict checks below are not
      // looked at; an error in an earlier argument still comes first.
      line.mode = CommandLine::Mode::Help;
      return line;
    } else if (const ModeOption* mode = Find(kModeOptions, argument, false)) {
      line.grabber = line.grabber || mode->grabber;
      asked = mode->mode;
    } else if (argument == "--no-cache") {
      line.noCache = true;
    } else if (argument == "--refresh") {
      line.refresh = true;
    } else if (argument == "--quiet") {
      line.grabber = true;
      line.quiet = true;
    } else if (const FileOption* file = Find(kFileOptions, argument, true)) {
      // OptionValue has already set `error` when it gives none.
      if (!(value = OptionValue(argument, file->name, argc, argv, i, error))) return std::nullopt;
      line.grabber = line.grabber || file->grabber;
      line.*file->file = *value;
    } else if (const CountOption* count = Find(kCountOptions, argument, true)) {
      if (!(value = OptionValue(argument, count->name, argc, argv, i, error))) return std::nullopt;
      const auto number = Count(*value, count->name, count->least, count->most, error);
      if (!number) return std::nullopt;
      line.grabber = line.grabber || count->grabber;
      count->keep(line, *number);
    } else {
      error = "unknown option \"" + std::string(argument) + "\" (see tvsched --help)";
      return std::nullopt;
    }
  }
  // Checked after the loop because a later option can still make this a grabber: "--xmltv a
  // --quiet" fails just as "--quiet --xmltv a" does.
  if (line.grabber && line.xmltvFile) {
    error = "--xmltv is for a run; a grabber writes its document to standard output or --output";
    return std::nullopt;
  }
  if (line.grabber && !line.words.empty()) {
    error = "a grabber takes no address (see tvsched --help)";
    return std::nullopt;
  }
  // An asked mode outranks the words, so "--version page" prints the version and dumps nothing.
  if (asked) {
    line.mode = *asked;
  } else {
    line.mode = line.words.empty() ? CommandLine::Mode::Run : CommandLine::Mode::Dump;
  }
  // With both files given, the message names --xmltv.
  if (line.mode == CommandLine::Mode::Dump && (line.xmltvFile || line.htmlFile)) {
    error = std::string(line.xmltvFile ? "--xmltv" : "--html") + " is for a run, not a page dump";
    return std::nullopt;
  }
  return line;
}

std::string DescriptionText() {
  return "Russia: the NTV+ satellite operator and the sites of six of its channels (tvsched)";
}

// An unset or empty HOME gives a path under the working directory, "./.xmltv/", instead of one at
// the root.
std::string DefaultConfigFile() {
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.xmltv/" + kGrabberName + ".conf";
}

std::string VersionText() { return "tvsched " TVSCHED_VERSION; }

std::string VersionNumber() { return TVSCHED_VERSION; }

// The limits, defaults and names in this text are typed by hand: a change to kMaxJobs, the option
// tables, kGrabberName or DefaultConfigFile has to be repeated here.
std::string UsageText() {
  return R"(Usage:
  tvsched                  write schedule.new from the sites, as channels.ini sets it
  tvsched URL [ansi|oem]   print the element tree of a page (read as UTF-8, CP1251 or CP866)
  tvsched --xmltv FILE     the same run, also writing the guide as XMLTV to FILE
  tvsched --html FILE      the same run, also writing the guide as a web page to FILE
                           (both together, and --html in a grab, too)
  tvsched --jobs N ...     read N pages of each site at a time (1 to 16; TVSCHED_JOBS, 4)
  tvsched --no-cache ...   without the page cache
  tvsched --refresh ...    ask the sites for every page anew, and keep what comes
  tvsched --help           this text
  tvsched --version        the version

As an XMLTV grabber (started as tv_grab_ru_tvsched, or with any of these options):
  --description, --capabilities, --version
  --configure              write the configuration file with every offered channel on
  --config-file FILE       the configuration, in the channels.ini format
                           (~/.xmltv/tv_grab_ru_tvsched.conf)
  --days N, --offset N     N days (the file's days), starting N days after today (0)
  --output FILE            write the document to FILE (standard output)
  --quiet                  only errors on stderr

Files (in the working directory): channels.ini (read and rewritten), schedule.new (written).
Both are CP1251 text; see them on a UTF-8 terminal with: iconv -f CP1251 schedule.new

Settings (environment variables):
  TVSCHED_OPERATOR_URL      the operator's site (http://www.ntvplus.ru)
  TVSCHED_AXNSCIFI_URL, TVSCHED_SET_URL, TVSCHED_SYFY_URL, TVSCHED_UNIVERSAL_URL,
  TVSCHED_HALLMARK_URL, TVSCHED_FIRSTCH_URL
                            the channel sites
  TVSCHED_CONNECT_TIMEOUT   seconds to wait for a connection (30)
  TVSCHED_STALL_TIMEOUT     seconds without a received byte before a transfer is given up (60)
  TVSCHED_TRANSFER_TIMEOUT  seconds one transfer may take (300)
  TVSCHED_PAGE_TIMEOUT      seconds one page may take over all its tries (300)
  TVSCHED_RETRY_PAUSE       seconds before a page's second try, doubled for each further
                            one up to 30, or longer when the site asks; 0 for none (0.5)
  TVSCHED_SITE_TZ           the zone of the sites' times, for XMLTV (Europe/Moscow)
  TVSCHED_JOBS              pages of each site read at a time, 1 to 16 (4)
  TVSCHED_CACHE_DIR         where the page cache is ($XDG_CACHE_HOME/tvsched, or
                            ~/.cache/tvsched)
  TVSCHED_CACHE_DAYS        days a stored announce page is used without asking (7)
  TVSCHED_CACHE_MB          megabytes the stored pages may take (200)
  http_proxy, https_proxy, no_proxy
                            proxies; localhost is always reached directly

Exit statuses:
  0  the run lost no page, or it was canceled; the page was dumped
  1  internal error, or schedule.new could not be written
  2  a setting or an argument is not valid, or schedule.new cannot be made
  3  pages could not be loaded (the run says which); the channel list or the dumped
     page could not be loaded (then nothing was written)
  130  a second Ctrl+C while the run was ending
A grabber ends with 0 also when some pages were lost but the guide has programmes (the
lost pages are named on stderr unless --quiet); a canceled grab writes nothing, status 130.
)";
}

}  // namespace tvsched
