/*
 * Feeds word lists to the command line parser and checks the mode, the values and the error texts
 * that come back. A helper builds the argument array as main() would get it, and tables of cases
 * run through it one row at a time. In these cases the grabber is chosen either by the program's
 * name or by an option that belongs to it.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace tvsched {
namespace {

std::optional<CommandLine> Parse(std::vector<std::string> words, std::string& error,
                                 const char* program = "/usr/bin/tvsched") {
  // The parser wants writable char pointers, hence the cast for the name. The words are this
  // function's own copies, so the pointers into them hold during the call but not after it.
  std::vector<char*> argv{const_cast<char*>(program)};
  for (std::string& word : words) argv.push_back(word.data());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), error);
}

// The rows keep the default program name, so a true `grabber` comes from the options alone. After
// "--" a word with a leading dash is an address, and "--help" wins although an unknown option
// follows it.
TEST(CommandLineTest, ModesAndOptions) {
  using Mode = CommandLine::Mode;
  const struct {
    std::vector<std::string> words;
    Mode mode;
    bool grabber;
  } kCases[] = {
      {{}, Mode::Run, false},
      {{"--xmltv", "g.xml", "--html=g.html", "--jobs", "8", "--no-cache"}, Mode::Run, false},
      {{"http://x.test/", "oem"}, Mode::Dump, false},
      {{"--", "-odd-address"}, Mode::Dump, false},
      {{"--version"}, Mode::Version, false},
      {{"--days", "2", "--offset=1", "--quiet", "--output", "o.xml"}, Mode::Run, true},
      {{"--capabilities"}, Mode::Capabilities, true},
      {{"--configure", "--config-file", "c.conf"}, Mode::Configure, true},
      {{"--refresh", "--help", "--bogus"}, Mode::Help, false},
  };
  for (const auto& c : kCases) {
    std::string error;
    const auto line = Parse(c.words, error);
    ASSERT_TRUE(line) << c.words.size() << " " << error;
    EXPECT_EQ(line->mode, c.mode) << error;
    EXPECT_EQ(line->grabber, c.grabber);
  }
  std::string error;
  // Here the name asks for the grabber too, and "--jobs=16" is the highest number of jobs that is
  // taken.
  const auto grab = Parse({"--days", "3", "--offset", "2", "--jobs=16"}, error,
                          "/usr/local/bin/tv_grab_ru_tvsched");
  ASSERT_TRUE(grab);
  EXPECT_TRUE(grab->grabber);
  EXPECT_EQ(grab->days, 3);
  EXPECT_EQ(grab->offset, 2);
  EXPECT_EQ(grab->jobs, 16);
  // The name counts without a directory as well, even when no words follow.
  EXPECT_TRUE(Parse({}, error, "tv_grab_ru_tvsched")->grabber);
}

// Numbers are tried just outside their range: 0 days, 17 jobs. The "-1" after "--offset" is read
// as its value, not as another option.
TEST(CommandLineTest, WhatIsNotUnderstoodSaysWhy) {
  const struct {
    std::vector<std::string> words;
    const char* error;
  } kCases[] = {
      {{"-x"}, "unknown option \"-x\" (see tvsched --help)"},
      {{"--days"}, "the option \"--days\" needs a value (see tvsched --help)"},
      {{"--days", "0"}, "the option \"--days\" needs a whole number from 1 on, not \"0\""},
      {{"--offset", "-1"}, "the option \"--offset\" needs a whole number from 0 on, not \"-1\""},
      {{"--jobs", "17"}, "the option \"--jobs\" needs a whole number from 1 to 16, not \"17\""},
      {{"--quiet", "--xmltv", "g.xml"},
       "--xmltv is for a run; a grabber writes its document to standard output or --output"},
      {{"--quiet", "http://x.test/"}, "a grabber takes no address (see tvsched --help)"},
      {{"http://x.test/", "--html", "p.html"}, "--html is for a run, not a page dump"},
  };
  for (const auto& c : kCases) {
    std::string error;
    EXPECT_FALSE(Parse(c.words, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace tvsched
