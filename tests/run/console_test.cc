/*
 * Runs the console against two in-memory streams, one for progress and one for messages, and
 * compares the exact bytes each received. Every case builds its own streams and console, because
 * an open progress line changes how the next message begins. The second test does the same under
 * another program name.
 */
#include "run/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace tvsched {
namespace {

// A stream whose bytes the test reads back.
class Captured {
 public:
  Captured() : file_(open_memstream(&data_, &size_)) {}
  ~Captured() {
    // Closing comes first: it may still write through data_ and size_, and only then does the
    // buffer belong to the caller to free.
    std::fclose(file_);
    std::free(data_);
  }
  // The stream holds the addresses of data_ and size_, and a copy would close and free the same
  // things twice.
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

  std::FILE* file() const { return file_; }
  std::string text() const {
    // open_memstream brings data_ and size_ up to date only on a flush or a close.
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  // Declared before file_, so that these initial values are set before the stream is opened on
  // them.
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// What each kind of line leaves in the progress stream and the message stream, off a terminal:
// a message after an open progress line starts on a line of its own.
TEST(ConsoleTest, WhereEachLineGoes) {
  const struct {
    const char* name;
    Console::Level level;
    std::function<void(Console&)> show;
    // A progress line is padded to 78 columns: 20 characters and 58 spaces, or "x" and 77.
    std::string progress;
    std::string messages;
  } kCases[] = {
      {"a message", Console::Level::Normal, [](Console& c) { c.Message("lost"); }, "",
       "tvsched: lost\n"},
      {"a message under the progress line", Console::Level::Normal,
       [](Console& c) {
         c.Progress("NTV+ 5 March: 1 of 2");
         c.Message("lost");
       },
       "\rNTV+ 5 March: 1 of 2" + std::string(58, ' '), "\ntvsched: lost\n"},
      {"a warning that errors only keep to themselves", Console::Level::ErrorsOnly,
       [](Console& c) {
         c.Warning("cut");
         c.Message("lost");
       },
       "", "tvsched: lost\n"},
      {"the error that ends the program", Console::Level::Normal,
       [](Console& c) { c.Fatal("cannot write schedule.new: No space left on device"); }, "",
       "\ntvsched: cannot write schedule.new: No space left on device\n"},
      {"an error that nothing foresaw, with its reason", Console::Level::Normal,
       [](Console& c) {
         c.Progress("x");
         // The newline that ends the open progress line goes to the progress stream here, so the
         // reason starts without one in the messages.
         c.InternalError("vector::_M_realloc_insert");
       },
       "\rx" + std::string(77, ' ') + "\nInternal error occured\n",
       "tvsched: vector::_M_realloc_insert\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Captured progress, messages;
    Console console(progress.file(), c.level, messages.file());
    c.show(console);
    EXPECT_EQ(progress.text(), c.progress);
    EXPECT_EQ(messages.text(), c.messages);
  }
}

// Under the grabber's name every message begins with it.
TEST(ConsoleTest, MessagesBeginWithTheNameTheProgramRunsAs) {
  Captured progress, messages;
  Console console(progress.file(), Console::Level::Normal, messages.file(), "tv_grab_ru_tvsched");
  console.Progress("x");
  console.Warning("cut");
  console.Fatal("cannot write guide.xml");
  console.InternalError("bad_alloc");
  // The first newline ends the progress line; Fatal writes one of its own even after a finished
  // line, which leaves the blank line between the two.
  EXPECT_EQ(messages.text(),
            "\ntv_grab_ru_tvsched: cut\n\ntv_grab_ru_tvsched: cannot write guide.xml\n"
            "tv_grab_ru_tvsched: bad_alloc\n");
}

}  // namespace
}  // namespace tvsched
