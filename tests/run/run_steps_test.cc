/*
 * Runs the whole generation of a schedule against a scripted site and checks the exit status, the
 * messages and each file left behind. A stage owns what a run needs: folder, cancel, HTTP client,
 * loaders, console and a fixed clock. Pages are put in the client's table before the run; a hook
 * called on each fetch lets a test cancel, edit a file or look at one while the run is under way.
 * The expected statuses are 3 for pages lost or not understood, 1 for output that cannot be
 * written, and 128 plus the signal for a cancel.
 */
#include "run/run_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "run/generate_schedule.h"
#include "schedule/text_writer.h"
#include "support/temp_dir.h"

namespace tvsched {
namespace {

constexpr std::int64_t kNow = 1267779600;  // 5 March 2010, 12:00 in Moscow
constexpr RetryPolicy kNoPauses{30, std::chrono::milliseconds(0), std::chrono::seconds(300)};
constexpr const char* kListUrl = "http://ntv.test/tv/lite.xl";

// Serves single-digit days of March 2010 only, because of the fixed zero. The address keeps its
// plain space, as the client is asked for it; messages show the same space as %20.
std::string DayUrl(const std::string& channel, int day) {
  return std::string(kListUrl) + "?channel=" + channel + "&day=0" + std::to_string(day) +
         ". 3.2010";
}

// With no options the page still loads but offers no channel, which a run treats like a lost list.
std::string ChannelList(const std::string& options) {
  return "<html><body><form><select name=channel>" + options + "</select></form></body></html>";
}

// "Наше кино" as channels.ini holds it, in CP1251.
const std::string kNasheKino = "\xCD\xE0\xF8\xE5 \xEA\xE8\xED\xEE";

// The list is served as UTF-8, while channels.ini and schedule.new hold the first name in CP1251,
// so expectations about those files use kNasheKino.
const std::string kTwoChannels =
    ChannelList("<option value=3415>Наше кино</option><option value=3460>AXN Sci-Fi</option>");

// A day with one programme, whose title links its announce.
std::string DayPage(const std::string& title) {
  // The title serves both as the page's heading and as its one programme at 06:00, so it turns up
  // twice in the schedule.
  return "<html><body><div id=tvguide><h1>" + title +
         "</h1><div class=data><div class=row2><div class=program><div class=time>06:00</div>"
         "<div class=content><a href=/tv/announce/1.xl>" +
         title + "</a></div></div></div></div></div></body></html>";
}

// Answers each address from a table, as a 200 with the page; an address that is not there is
// a 404. `onFetch` hears of each address before it is answered, on the fetching thread; when
// the cancel has been asked for by then, the fetch is cancelled, as a transfer is.
class ScriptedHttpClient final : public HttpClient {
 public:
  // Keeps a reference, so the cancel has to outlive the client.
  explicit ScriptedHttpClient(const RunCancel& cancel) : cancel_(cancel) {}

  HttpResult Fetch(const HttpRequest& request, std::string& body) override {
    body.clear();
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Noted before the outcome is known, so lost and cancelled addresses are listed as well.
      requested_.push_back(request.url);
      // The hook is copied out and called without the lock: it may wait for the progress of other
      // fetches, which need the lock to get on.
      hook = onFetch;
    }
    if (hook) hook(request.url);
    // Asked after the hook, so a cancel made by the hook already stops this very fetch.
    if (cancel_.requested()) return HttpFailure(FetchError::Cancelled, "canceled");
    // Read without the lock from the fetching threads, which is why the table must be complete
    // before the run starts.
    const auto page = pages.find(request.url);
    if (page == pages.end()) return HttpFailure(FetchError::HttpStatus, "HTTP status 404", 404);
    body = page->second;
    HttpResult result;
    result.status = 200;
    result.contentType = "text/html; charset=utf-8";
    return result;
  }

  // Gives a copy taken under the lock, so the caller can go through it while fetches add more.
  std::vector<std::string> requested() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requested_;
  }

  std::map<std::string, std::string> pages;  // set before the run
  std::function<void(const std::string&)> onFetch;

 private:
  const RunCancel& cancel_;
  std::mutex mutex_;
  std::vector<std::string> requested_;
};

// A stream of the console, written to a file of the test's folder, so that a test can read
// what the run has shown so far from any thread.
class CapturedStream {
 public:
  CapturedStream(const TempDir& dir, const std::string& name)
      : path_(dir.File(name)), file_(std::fopen(path_.c_str(), "w")) {}
  ~CapturedStream() { std::fclose(file_); }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* file() const { return file_; }
  std::string text() const {
    // The file is read through a second stream, which sees only what has left the first one's
    // buffer.
    std::fflush(file_);
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  // Declared before file_, whose initializer opens this path.
  std::string path_;
  std::FILE* file_;
};

SiteZone MoscowZone() {
  std::string error;
  return *SiteZone::Named("Europe/Moscow", error);
}

// What a run meets, at a fixed time: a temporary folder, a cancel, a scripted operator site
// and its page loader, and a console and a standard output captured in files of the folder. A
// case that needs a run of its own makes a fresh one.
struct RunStage {
  // The environment refers to parts of the stage and its last function captures the stage itself,
  // so it must not outlive it.
  RunEnvironment Environment() {
    return {
        CreateScheduleFile(),
        PrepareOutputs(cancel.signal()),
        document.file(),
        [] { return kNow; },
        zone,
        console,
        cancel,
        loader,
        [this] { return std::make_shared<PageLoader>(client, cancel.signal(), hosts, kNoPauses); },
        {}};
  }

  // The order of the members counts: the captured streams open files in dir, the client needs the
  // cancel, the loader needs the client and hosts, and the console needs the streams. Destruction
  // runs the other way, so the streams close before the folder goes.
  TempDir dir;
  RunCancel cancel;
  ScriptedHttpClient client{cancel};
  HostPoliteness hosts;
  PageLoader loader{client, cancel.signal(), hosts, kNoPauses};
  CapturedStream progress{dir, "progress"};
  CapturedStream messages{dir, "messages"};
  CapturedStream document{dir, "document"};
  Console console{progress.file(), Console::Level::Normal, messages.file()};
  SiteZone zone = MoscowZone();
};

// A run on a stage of its own, with channels.ini and schedule.new in the stage's folder.
class RunStepsTest : public ::testing::Test {
 protected:
  RunStepsTest() {
    settings_.operatorUrl = "http://ntv.test";
    settings_.siteZone = stage_.zone;
    options_.configFile = stage_.dir.File("channels.ini");
    options_.scheduleFile = stage_.dir.File("schedule.new");
    // The list is there by default; a test adds the day pages it wants, and the rest are 404s.
    stage_.client.pages[kListUrl] = kTwoChannels;
  }

  int Run() {
    // A new environment for each run, but on the same stage: messages and requested addresses of
    // several runs in one test add up.
    RunEnvironment env = stage_.Environment();
    return GenerateSchedule(settings_, options_, env);
  }

  RunStage stage_;
  Settings settings_;
  RunOptions options_;
};

// Whether the list is lost, empty or cancelled, the run ends before it has written anything: no
// save of channels.ini, no backup and no partial schedule. A cancel gives 128 + 2 = 130 and no
// message of its own.
TEST_F(RunStepsTest, AChannelListThatDoesNotComeTouchesNoFile) {
  const struct {
    const char* name;
    std::optional<std::string> page;  // none: a 404
    bool cancel;
    int status;
    std::string message;
  } kCases[] = {
      {"lost", std::nullopt, false, 3,
       "tvsched: cannot read the channel list at http://ntv.test/tv/lite.xl: HTTP status 404\n"},
      {"no channel", ChannelList(""), false, 3,
       "tvsched: cannot read the channel list at http://ntv.test/tv/lite.xl: the page lists no "
       "channel that tvsched can read (the site's pages may have changed; \"tvsched URL\" shows "
       "a page's elements)\n"},
      {"cancelled", kTwoChannels, true, 128 + SIGINT, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RunStage stage;
    if (c.page) stage.client.pages[kListUrl] = *c.page;
    // The list is the first address asked for, so the cancel arrives during that fetch.
    if (c.cancel) stage.client.onFetch = [&](const std::string&) { stage.cancel.Request(SIGINT); };
    RunEnvironment env = stage.Environment();
    // The comment on the third line would be dropped by a rewrite. The run says so in all three
    // cases, even though it then leaves the file alone.
    const std::string config = "days 2 announces +\r\n3415 - +  +  old name\r\n# mine\r\n";
    stage.dir.Write("channels.ini", config);
    stage.dir.Write("schedule.new", "yesterday's");
    RunOptions options = options_;
    options.configFile = stage.dir.File("channels.ini");
    options.scheduleFile = stage.dir.File("schedule.new");

    EXPECT_EQ(GenerateSchedule(settings_, options, env), c.status);
    EXPECT_EQ(stage.messages.text(),
              "tvsched: " + stage.dir.File("channels.ini") +
                  ":3: \"# mine\" is a comment, which the rewritten file does not keep\n" +
                  c.message);
    EXPECT_EQ(stage.dir.Read("channels.ini"), config);
    EXPECT_EQ(stage.dir.Read("schedule.new"), "yesterday's");
    EXPECT_FALSE(stage.dir.Exists("schedule.new.partial"));
    EXPECT_FALSE(stage.dir.Exists("channels.ini.bak"));
    // One request in all: the 404 is not tried again, and no day page is asked for without a list.
    EXPECT_EQ(stage.client.requested(), std::vector<std::string>{kListUrl});
  }
}

TEST_F(RunStepsTest, TheFirstSaveCountsTheChannelsToRead) {
  ChannelsIni ini(stage_.dir.File("first.ini"));
  ChannelConfig config;
  config.days = 3;
  config.channels.EntryFor("1") = {"offered", OnSite};
  config.channels.EntryFor("2") = {"offered, off", OnSite | Disabled};
  config.channels.EntryFor("3") = {"gone", NoAnnounces};
  config.channels.EntryFor("4") = {"offered, no announces", OnSite | NoAnnounces | AnnounceLinks};
  // Two channels are to be read, 1 and 4: the second is disabled and the third is not on the site.
  EXPECT_EQ(FirstSave(ini, config), 2);
  // The first sign is minus for a disabled channel, the second for one without announces, the
  // third for one not on the site. AnnounceLinks leaves no mark here.
  EXPECT_EQ(stage_.dir.Read("first.ini"),
            "days 3 announces +\r\n1 + +  +  offered\r\n2 - +  +  offered, off\r\n"
            "3 + -  -  gone\r\n4 + -  +  offered, no announces\r\n");

  // In a run: the file as the first save leaves it while the days are read, and the progress
  // line counts the channel-days of the channels it names.
  stage_.dir.Write("channels.ini", "days 2 announces -\r\n");
  stage_.client.pages[DayUrl("3415", 5)] = DayPage("Наше кино");
  std::string whileReading;
  stage_.client.onFetch = [&](const std::string& url) {
    // Taken while the first day page is being fetched, that is, after the first save and before
    // the final one.
    if (url == DayUrl("3415", 5)) whileReading = stage_.dir.Read("channels.ini");
  };
  EXPECT_EQ(Run(), 3);  // the other pages are lost
  // The names are filled in from the list, and the status columns of the final save are still
  // absent.
  EXPECT_EQ(whileReading,
            "days 2 announces -\r\n3415 + +  +  " + kNasheKino + "\r\n3460 + +  +  AXN Sci-Fi\r\n");
  const std::string progress = stage_.progress.text();
  // Two channels on two days make 4 channel-days. The pages are counted apart and include the
  // list, so all of them come to 1 + 4 = 5.
  EXPECT_NE(progress.find(": 0 of 4 (2 pages)"), std::string::npos) << progress;
  EXPECT_NE(progress.find(": 4 of 4 (5 pages)"), std::string::npos) << progress;
}

TEST_F(RunStepsTest, TheFinalSaveAfterLostPagesHasTheStatusColumnsAndTheCount) {
  stage_.dir.Write("channels.ini", "days 1 announces -\r\n");
  stage_.dir.Write("schedule.new", "yesterday's");
  stage_.client.pages[DayUrl("3415", 5)] = DayPage("Наше кино");

  EXPECT_EQ(Run(), 3);
  // The final save adds two signs per channel after the third column; the first is plus only for
  // 3415, whose day page was read.
  EXPECT_EQ(stage_.dir.Read("channels.ini"), "days 1 announces -\r\n3415 + +  + +-  " + kNasheKino +
                                                 "\r\n3460 + +  + --  AXN Sci-Fi\r\n");
  // The count takes in the channel list: one list and two day pages, of which one is lost. The
  // first newline ends the open progress line.
  EXPECT_EQ(stage_.messages.text(),
            "\ntvsched: cannot load http://ntv.test/tv/lite.xl?channel=3460&day=05.%203.2010: "
            "HTTP status 404\n"
            "tvsched: 1 of 3 pages could not be loaded\n");
  // One lost page does not hold back the schedule: the partial file has taken the place of
  // yesterday's.
  const std::string schedule = stage_.dir.Read("schedule.new");
  EXPECT_TRUE(schedule.starts_with(kCreditLine)) << schedule;
  EXPECT_FALSE(stage_.dir.Exists("schedule.new.partial"));
  // Nothing is fetched twice, and with announces off the link to the programme's announce is not
  // followed.
  EXPECT_EQ(stage_.client.requested(),
            (std::vector<std::string>{kListUrl, DayUrl("3415", 5), DayUrl("3460", 5)}));
}

TEST_F(RunStepsTest, ACancelBetweenTwoDaysKeepsThePreviousSchedule) {
  stage_.dir.Write("channels.ini", "days 2 announces -\r\n");
  stage_.dir.Write("schedule.new", "yesterday's");
  for (int day : {5, 6}) {
    stage_.client.pages[DayUrl("3415", day)] = DayPage("Наше кино");
    stage_.client.pages[DayUrl("3460", day)] = DayPage("AXN");
  }
  // The signal comes as the second day is asked for, once the first day is written whole.
  stage_.client.onFetch = [&](const std::string& url) {
    // Other addresses are answered at once; only the first page of the second day waits.
    if (url != DayUrl("3415", 6)) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Pages may be asked for before earlier ones are written, so the hook waits until the progress
    // line shows both channels of the first day. The limit of 30 seconds turns a run that never
    // gets there into a failed test instead of a hang.
    while (stage_.progress.text().find(": 2 of 4") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stage_.cancel.Request(SIGTERM);
  };

  EXPECT_EQ(Run(), 128 + SIGTERM);
  // The new schedule is written under the name schedule.new.partial and takes the real name only
  // at the end of a full run, so a cancel leaves yesterday's in place.
  EXPECT_EQ(stage_.dir.Read("schedule.new"), "yesterday's");
  // The first day of both channels, and nothing of the second.
  EXPECT_EQ(stage_.dir.Read("schedule.new.partial"),
            std::string(kCreditLine) + "\n\n\n5 March 2010. " + kNasheKino + "\n06:00 " +
                kNasheKino + "\n\n5 March 2010. AXN\n06:00 AXN\n");
  // The first save stays: a cancelled run does not save again.
  EXPECT_EQ(stage_.dir.Read("channels.ini"),
            "days 2 announces -\r\n3415 + +  +  " + kNasheKino + "\r\n3460 + +  +  AXN Sci-Fi\r\n");
  EXPECT_EQ(stage_.messages.text(), "");
}

TEST_F(RunStepsTest, ARunThatReadsNoDayPageLeavesItsFilesAsTheyWere) {
  // A guide also reads the day after the last: four day pages in all.
  const std::string changed =
      "<html><body><div id=tvguide><h1>T</h1><div class=list><div class=item>06:00 News</div>"
      "</div></div></body></html>";
  const std::string notUnderstood =
      "tvsched: 4 of 4 day pages of ntv.test held no schedule that tvsched can read (the site's "
      "pages may have changed; \"tvsched URL\" shows a page's elements)\n";
  std::string lost;
  for (int day : {5, 6}) {
    for (const char* channel : {"3415", "3460"}) {
      lost += "\ntvsched: cannot load http://ntv.test/tv/lite.xl?channel=" + std::string(channel) +
              "&day=0" + std::to_string(day) + ".%203.2010: HTTP status 404\n";
    }
    // The first day's channel sites: AXN SciFi's, at the address of its definition.
    if (day == 5) {
      lost +=
          "\ntvsched: cannot load http://www.axnscifi.ru/shows/schedule/ajax/03/%205/2010/1: "
          "HTTP status 404\n";
    }
  }
  const std::string run = "schedule.new, channels.ini and guide.xml are left as they were\n";
  const struct {
    const char* name;
    std::optional<std::string> dayPage;  // none: a 404
    std::optional<std::string> config;   // none: no file
    bool grab;
    std::optional<std::string> output;  // a grab's --output
    // Someone saves channels.ini while the run is reading: leaving the file as it was then means
    // keeping that edit, not putting back the text from before the run.
    bool editDuringRun;
    std::string messages;
  } kCases[] = {
      {"not understood", changed, "days 1 announces -\r\n", false, std::nullopt, false,
       notUnderstood + "tvsched: no day page of ntv.test could be read; " + run},
      {"the configuration edited during the run", changed, "days 1 announces -\r\n", false,
       std::nullopt, true,
       notUnderstood + "tvsched: no day page of ntv.test could be read; " + run},
      {"a grab", changed, "days 1 announces -\r\n", true, std::nullopt, false,
       notUnderstood +
           "tvsched: no day page of ntv.test could be read; channels.ini is left as it was, and "
           "no guide is written\n"},
      // With announces on, as a new configuration has them, AXN SciFi's site is read too.
      {"a grab that lost them, and no configuration yet", std::nullopt, std::nullopt, true,
       "guide.xml", false,
       lost.substr(1) +
           "tvsched: 5 of 6 pages could not be loaded\n"
           "tvsched: no day page of ntv.test could be read; channels.ini and guide.xml are left "
           "as they were\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RunStage stage;
    stage.client.pages[kListUrl] = kTwoChannels;
    for (int day : {5, 6}) {
      for (const char* channel : {"3415", "3460"}) {
        // Cases without a page leave the table empty here, so each day page ends as a 404.
        if (c.dayPage) stage.client.pages[DayUrl(channel, day)] = *c.dayPage;
      }
    }
    // Differs from the starting text, so the check can tell the edit from a restored copy.
    const std::string edited = "days 1 announces -\r\n3460 - +\r\n";
    if (c.editDuringRun) {
      stage.client.onFetch = [&](const std::string& url) {
        // By the time this page is fetched the first save is done, so the edit lands on top of the
        // run's own rewrite.
        if (url == DayUrl("3460", 5)) stage.dir.Write("channels.ini", edited);
      };
    }
    RunEnvironment env = stage.Environment();
    if (c.config) stage.dir.Write("channels.ini", *c.config);
    stage.dir.Write("schedule.new", "yesterday's");
    stage.dir.Write("guide.xml", "yesterday's guide");
    // The files are named as the options name them: in the working folder.
    const std::filesystem::path workdir = std::filesystem::current_path();
    // The messages repeat the file names as given, and the options here use bare names. The
    // working folder belongs to the whole process, so it is put back right after the run.
    std::filesystem::current_path(stage.dir.File(""));
    RunOptions options;
    if (c.grab) {
      options.grabber = true;
      options.scheduleNew = false;
      options.days = 1;
      // Without a file name a grab's guide goes to standard output, which the stage captures in
      // document.
      options.outputFile = c.output;
    } else {
      options.xmltvFile = "guide.xml";
    }

    EXPECT_EQ(GenerateSchedule(settings_, options, env), 3);
    std::filesystem::current_path(workdir);
    EXPECT_EQ(stage.messages.text(), c.messages);
    // The first save creates channels.ini where there was none; a run that read no day page has to
    // take it away again.
    EXPECT_EQ(stage.dir.Exists("channels.ini"), c.config.has_value());
    if (c.config) {
      EXPECT_EQ(stage.dir.Read("channels.ini"), c.editDuringRun ? edited : *c.config);
    }
    EXPECT_EQ(stage.dir.Read("schedule.new"), "yesterday's");
    EXPECT_FALSE(stage.dir.Exists("schedule.new.partial"));
    EXPECT_EQ(stage.dir.Read("guide.xml"), "yesterday's guide");
    // Not even the beginning of a guide may reach standard output, since it cannot be taken back
    // as a file can.
    EXPECT_EQ(stage.document.text(), "");
  }
}

TEST_F(RunStepsTest, ADayPageNotUnderstoodAmongOthersIsToldAndTheRestWritten) {
  stage_.dir.Write("channels.ini", "days 1 announces -\r\n");
  stage_.dir.Write("schedule.new", "yesterday's");
  stage_.client.pages[DayUrl("3415", 5)] = DayPage("Наше кино");
  // Loads with status 200, so it counts as a page not understood and not as a lost one.
  stage_.client.pages[DayUrl("3460", 5)] = "<html><body><p>Moved to our new site</p></body></html>";

  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(stage_.messages.text(),
            "tvsched: 1 of 2 day pages of ntv.test held no schedule that tvsched can read (the "
            "site's pages may have changed; \"tvsched URL\" shows a page's elements)\n");
  // The schedule is replaced as usual and simply has no entry for AXN Sci-Fi, whose status columns
  // read the same as after a lost page.
  EXPECT_EQ(stage_.dir.Read("schedule.new"), std::string(kCreditLine) + "\n\n\n5 March 2010. " +
                                                 kNasheKino + "\n06:00 " + kNasheKino + "\n");
  EXPECT_EQ(stage_.dir.Read("channels.ini"), "days 1 announces -\r\n3415 + +  + +-  " + kNasheKino +
                                                 "\r\n3460 + +  + --  AXN Sci-Fi\r\n");
}

TEST_F(RunStepsTest, TheGuideGivesTheCategoriesOfTheLanguagesSet) {
  const struct {
    bool russian;
    bool english;
    const char* categories;
  } kCases[] = {
      {true, true, "ru:Художественный фильм en:Movie / Drama en:Movie "},
      {true, false, "ru:Художественный фильм "},
      {false, true, "en:Movie / Drama en:Movie "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.categories);
    // Written anew for each case, since the run before has saved its own version. Turning 3460 off
    // leaves one channel to read.
    stage_.dir.Write("channels.ini", "days 1 announces -\r\n3460 - +\r\n");
    // The title is marked as a feature film, which gives one Russian category and two English
    // ones.
    stage_.client.pages[DayUrl("3415", 5)] = DayPage("Х/ф «Экипаж»");
    options_.xmltvFile = stage_.dir.File("guide.xml");
    settings_.russianCategories = c.russian;
    settings_.englishCategories = c.english;
    EXPECT_EQ(Run(), 3);  // the day after the last is not there
    const std::string guide = stage_.dir.Read("guide.xml");
    std::string categories;
    for (std::size_t at = guide.find("<category"); at != std::string::npos;
         at = guide.find("<category", at + 1)) {
      const std::size_t text = guide.find('>', at) + 1;
      // The opening <category lang=" is 16 characters long, so the two letters of the language
      // start at that offset. The text runs from the end of the tag to the next angle bracket;
      // closing tags do not match the search.
      categories +=
          guide.substr(at + 16, 2) + ":" + guide.substr(text, guide.find('<', text) - text) + " ";
    }
    EXPECT_EQ(categories, c.categories);
  }
}

TEST_F(RunStepsTest, AGuideThatCannotBeWrittenSaysWhy) {
  stage_.dir.Write("channels.ini", "days 1 announces -\r\n3460 - +\r\n");
  stage_.client.pages[DayUrl("3415", 5)] = DayPage("Наше кино");
  // The guide's extra day is served too, so the failed write is the only thing that can go wrong
  // and be told.
  stage_.client.pages[DayUrl("3415", 6)] = DayPage("Наше кино");
  // On Linux this device opens normally and refuses every write with "No space left on device".
  options_.xmltvFile = "/dev/full";

  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(stage_.messages.text(), "tvsched: cannot write /dev/full: No space left on device\n");
  EXPECT_FALSE(stage_.dir.Exists("schedule.new.partial"));
  // The schedule is still put in place although the guide failed; only the status of 1 and the
  // message tell of it.
  EXPECT_TRUE(stage_.dir.Read("schedule.new").starts_with(kCreditLine));
}

}  // namespace
}  // namespace tvsched
