/*
 * Runs the command line parser on word lists, each paired with the name the program is started
 * under, as that name decides which options are taken. Lines that are understood are checked for
 * their mode and values, the others for the exact text of their error. A helper builds the
 * argument array and splits the parser's Result into an optional value and an error text, which
 * both tables of cases use. The help text is checked apart from these, for its width.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace tvsched {
namespace {

// The name for plain runs. The first table compares its pointer, so rows for a run must use this
// constant and not a literal with the same text.
constexpr const char* kRun = "/usr/bin/tvsched";
constexpr const char* kGrab = "/usr/local/bin/tv_grab_ru_tvsched";

std::optional<CommandLine> Parse(std::vector<std::string> words, std::string& error,
                                 const char* program = kRun) {
  // The program name comes first, as in main(), and the words start at index 1. The words are
  // copies owned by this function, so the parser can be given writable pointers, valid until the
  // return.
  std::vector<char*> argv{const_cast<char*>(program)};
  for (std::string& word : words) argv.push_back(word.data());
  Result<CommandLine> line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  // The error is written only on failure; after a success the caller's string is as it was.
  if (!line) {
    error = line.error();
    return std::nullopt;
  }
  // Moves the value out of the Result, which ends here anyway, instead of copying it.
  return std::move(*line);
}

// Options shared by both names, such as "--sites" and "--try-site", appear under each. "--quiet"
// under the plain name must leave a run a run. "--" ends the options, and the scheme of an address
// may be in capitals. "--help" wins although an unknown option follows. A file for "--try-site"
// may be joined by "=" or stand as the next word, with a date after the address or none.
TEST(CommandLineTest, ModesAndOptions) {
  using Mode = CommandLine::Mode;
  const struct {
    std::vector<std::string> words;
    const char* program;
    Mode mode;
  } kCases[] = {
      {{}, kRun, Mode::Run},
      {{"--xmltv", "g.xml", "--html=g.html", "--jobs", "8", "--no-cache"}, kRun, Mode::Run},
      {{"--quiet"}, kRun, Mode::Run},
      {{"-q", "--refresh"}, kRun, Mode::Run},
      {{"http://x.test/", "oem"}, kRun, Mode::Dump},
      {{"--", "HTTPS://x.test/-odd"}, kRun, Mode::Dump},
      {{"--version"}, kRun, Mode::Version},
      {{"--refresh", "--help", "--bogus"}, kRun, Mode::Help},
      {{"--days", "2", "--offset=1", "--quiet", "--output", "o.xml"}, kGrab, Mode::Run},
      {{"--capabilities"}, kGrab, Mode::Capabilities},
      {{"--configure", "--config-file", "c.conf"}, kGrab, Mode::Configure},
      {{"--list-channels"}, kGrab, Mode::ListChannels},
      {{}, "tv_grab_ru_tvsched", Mode::Run},
      {{"--sites"}, kRun, Mode::Sites},
      {{"--sites"}, kGrab, Mode::Sites},
      {{"--try-site", "f.toml", "http://x.test/"}, kRun, Mode::TrySite},
      {{"--try-site=f.toml", "http://x.test/day", "2010-03-05"}, kGrab, Mode::TrySite},
  };
  for (const auto& c : kCases) {
    std::string error;
    const auto line = Parse(c.words, error, c.program);
    // Stops the test at a failed row, as the checks below read the value; the word count and the
    // error help to find that row.
    ASSERT_TRUE(line) << c.words.size() << " " << error;
    EXPECT_EQ(line->mode, c.mode) << error;
    // Every name in the table other than kRun is a grabber's, with a directory or without, so the
    // expected flag needs no column.
    EXPECT_EQ(line->grabber, c.program != kRun);
  }
  std::string error;
  // Mixes values given as separate words, one joined by "=" and a short option, to see that each
  // takes just its own words: "3" goes to the days and "2" to the offset.
  const auto grab = Parse({"--days", "3", "--offset", "2", "--jobs=16", "-q"}, error, kGrab);
  ASSERT_TRUE(grab);
  EXPECT_EQ(grab->days, 3);
  EXPECT_EQ(grab->offset, 2);
  EXPECT_EQ(grab->jobs, 16);
  EXPECT_TRUE(grab->quiet);
}

// The name changes the answer: "--xml" suggests --xmltv for a run but --html for the grabber, and
// "--dayz" suggests --days only where that option is taken. With "--xml=guide.xml" the suggestion
// fits the part before "=", while the message quotes the whole word. A stray file name is matched
// by its ending in any case, so "Guide.HTM" leads to --html. Numbers are tried one step outside
// their range: 0 and 367 days, offsets -1 and 10000, 17 jobs.
TEST(CommandLineTest, WhatIsNotUnderstoodSaysWhy) {
  const struct {
    std::vector<std::string> words;
    const char* program;
    const char* error;
  } kCases[] = {
      {{"-x"}, kRun, "unknown option \"-x\" (see tvsched --help)"},
      {{"-x"}, kGrab, "unknown option \"-x\" (see tv_grab_ru_tvsched --help)"},
      {{"--foo"}, kRun, "unknown option \"--foo\" (see tvsched --help)"},
      // A slip names the nearest option that is taken under the name the program runs as.
      {{"--xml", "guide.xml"}, kRun, "unknown option \"--xml\"; did you mean --xmltv?"},
      {{"--xml=guide.xml"}, kRun, "unknown option \"--xml=guide.xml\"; did you mean --xmltv?"},
      {{"--xml"}, kGrab, "unknown option \"--xml\"; did you mean --html?"},
      {{"--qiuet"}, kRun, "unknown option \"--qiuet\"; did you mean --quiet?"},
      {{"--jbos", "2"}, kRun, "unknown option \"--jbos\"; did you mean --jobs?"},
      {{"--no-such-option"},
       kGrab,
       "unknown option \"--no-such-option\" (see tv_grab_ru_tvsched --help)"},
      {{"--out", "o.xml"}, kGrab, "unknown option \"--out\"; did you mean --output?"},
      {{"--conf"}, kGrab, "unknown option \"--conf\"; did you mean --configure?"},
      {{"--dayz", "3"}, kGrab, "unknown option \"--dayz\"; did you mean --days?"},
      {{"--dayz", "3"}, kRun, "unknown option \"--dayz\" (see tvsched --help)"},
      // A word that is not an address: a forgotten option, or a mistyped address.
      {{"guide.xml"},
       kRun,
       "\"guide.xml\" is neither an option nor a page address (http:// or https://); did you mean "
       "--xmltv guide.xml?"},
      {{"--quiet", "Guide.HTM"},
       kRun,
       "\"Guide.HTM\" is neither an option nor a page address (http:// or https://); did you mean "
       "--html Guide.HTM?"},
      {{"www.ntvplus.ru", "ansi"},
       kRun,
       "\"www.ntvplus.ru\" is neither an option nor a page address (http:// or https://) (see "
       "tvsched --help)"},
      {{"about:blank"},
       kRun,
       "\"about:blank\" is neither an option nor a page address (http:// or https://) (see "
       "tvsched --help)"},
      {{"--", "-odd"},
       kRun,
       "\"-odd\" is neither an option nor a page address (http:// or https://) (see tvsched "
       "--help)"},
      {{"guide.html", "--html", "p.html"},
       kRun,
       "\"guide.html\" is neither an option nor a page address (http:// or https://); did you "
       "mean --html guide.html?"},
      {{"--days"}, kGrab, "the option \"--days\" needs a value (see tv_grab_ru_tvsched --help)"},
      {{"--days", "0"},
       kGrab,
       "the option \"--days\" needs a whole number from 1 to 366, not \"0\""},
      {{"--days", "367"},
       kGrab,
       "the option \"--days\" needs a whole number from 1 to 366, not \"367\""},
      {{"--offset", "-1"},
       kGrab,
       "the option \"--offset\" needs a whole number from 0 to 9999, not \"-1\""},
      {{"--offset", "10000"},
       kGrab,
       "the option \"--offset\" needs a whole number from 0 to 9999, not \"10000\""},
      {{"--jobs", "17"},
       kRun,
       "the option \"--jobs\" needs a whole number from 1 to 16, not \"17\""},
      {{"--xmltv", "g.xml"},
       kGrab,
       "--xmltv is for a run; a grabber writes its document to standard output or --output"},
      {{"http://x.test/"}, kGrab, "a grabber takes no address (see tv_grab_ru_tvsched --help)"},
      {{"--try-site", "f.toml"},
       kRun,
       "--try-site reads one page: tvsched --try-site FILE URL [DATE]"},
      {{"--try-site", "f", "u", "2010-03-05", "x"},
       kRun,
       "--try-site reads one page: tvsched --try-site FILE URL [DATE]"},
      {{"--try-site"}, kRun, "the option \"--try-site\" needs a value (see tvsched --help)"},
      {{"--sites", "http://x.test/"}, kRun, "--sites takes no address"},
      {{"http://x.test/", "--html", "p.html"}, kRun, "--html is for a run, not a page dump"},
      // Under its own name the program never turns into the grabber.
      {{"--days", "3"},
       kRun,
       "--days is an option of tv_grab_ru_tvsched; a run reads its days from channels.ini"},
      {{"--offset=1"},
       kRun,
       "--offset is an option of tv_grab_ru_tvsched; a run starts with today"},
      {{"--config-file", "f"},
       kRun,
       "--config-file is an option of tv_grab_ru_tvsched; a run reads channels.ini in the "
       "working directory"},
      {{"--configure"},
       kRun,
       "--configure is an option of tv_grab_ru_tvsched; a run writes channels.ini itself, on "
       "every run"},
      {{"--output", "o.xml"},
       kRun,
       "--output is an option of tv_grab_ru_tvsched; a run writes schedule.new, and the guide "
       "with --xmltv FILE"},
      {{"--list-channels"},
       kRun,
       "--list-channels is an option of tv_grab_ru_tvsched; a run lists them in channels.ini"},
      {{"--capabilities"},
       kRun,
       "--capabilities is an option of tv_grab_ru_tvsched (run the program under that name)"},
      {{"--description"},
       kRun,
       "--description is an option of tv_grab_ru_tvsched (run the program under that name)"},
  };
  for (const auto& c : kCases) {
    // A new string for each row, so that a text left by the row before cannot pass for this one's.
    std::string error;
    EXPECT_FALSE(Parse(c.words, error, c.program)) << c.error;
    // The whole message is compared, so a change of wording in the parser has to be made in the
    // table too.
    EXPECT_EQ(error, c.error);
  }
}

TEST(CommandLineTest, HelpFitsEightyColumns) {
  // Each name has its own usage text, and both must fit.
  for (bool grabber : {false, true}) {
    std::istringstream text(UsageText(grabber));
    int number = 0;
    for (std::string line; std::getline(text, line);) {
      ++number;
      std::size_t columns = 0;
      // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are left
      // out. For C3 A9, C3 masked with C0 gives C0 and counts, A9 gives 80 and does not, so the
      // letter takes one column.
      for (char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      EXPECT_LE(columns, 80u) << (grabber ? "grabber" : "run") << " line " << number << ": "
                              << line;
    }
    // An empty or cut-off text would pass the width check without a single long line; this asks
    // for at least 21 lines.
    EXPECT_GT(number, 20);
  }
}

}  // namespace
}  // namespace tvsched
