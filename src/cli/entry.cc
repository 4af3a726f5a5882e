#include "cli/entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "cache/page_cache.h"
#include "cli/command_line.h"
#include "cli/grabber_files.h"
#include "net/curl_http_client.h"
#include "page/page_dump.h"
#include "page/page_loader.h"
#include "run/cancel.h"
#include "run/console.h"
#include "run/generate_schedule.h"
#include "run/run_environment.h"
#include "run/site_tools.h"
#include "schedule/schedule_file.h"
#include "settings/settings.h"
#include "units/shared_page_cache.h"
#include "util/url.h"

namespace tvsched {

namespace {

constexpr const char* kBanner =
    "tvsched: the television schedule of NTV+ for the coming days\n"
    " [Programme text (c) NTV+];\n"
    " [Announces (c) NTV+, Sony Pictures Television International, NBC Universal, "
    "Crown Media]\n";

// The options of a run or a grab; none after a message when the grabber has no configuration
// file (no home folder to put it in).
std::optional<RunOptions> OptionsOf(const CommandLine& line, Console& console) {
  RunOptions options;
  options.htmlFile = line.htmlFile;
  if (!line.grabber) {
    options.xmltvFile = line.xmltvFile;
    return options;
  }
  if (line.configFile) {
    options.configFile = *line.configFile;
  } else {
    std::string error;
    const auto path = DefaultConfigFile(error);
    if (!path) {
      console.Message(error);
      return std::nullopt;
    }
    options.configFile = *path;
    options.makeConfigFolder = true;
  }
  options.scheduleNew = false;
  options.grabber = true;
  options.outputFile = line.outputFile;
  options.days = line.days;
  options.offset = line.offset;
  return options;
}

// A loader with a client of its own, and a door to the page cache when there is one.
// A door that only finds serves a loader whose pages are kept by whoever reads them.
std::shared_ptr<PageLoader> MakeLoader(const NetworkSettings& network, HostPoliteness& hosts,
                                       SharedPageCache* cache, bool refresh, bool keeps = true) {
  struct Owned {
    Owned(const NetworkSettings& settings, HostPoliteness& politeness)
        : client(settings.timeouts, ProcessCancel().signal()),
          loader(client, ProcessCancel().signal(), politeness, settings.retry) {}
    CurlHttpClient client;
    PageLoader loader;
    std::optional<CachedPageStore> store;
  };
  auto owned = std::make_shared<Owned>(network, hosts);
  if (cache) owned->loader.SetStore(&owned->store.emplace(*cache, keeps), refresh);
  return std::shared_ptr<PageLoader>(owned, &owned->loader);
}

// The run's page cache, or none (also after one warning, when it cannot be used).
std::unique_ptr<SharedPageCache> OpenCache(const CacheSettings& settings, Console& console) {
  const auto warn = [&console](const std::string& warning) { console.Warning(warning); };
  auto opened = PageCache::Open(settings.directory, warn);
  return opened ? std::make_unique<SharedPageCache>(std::move(opened), settings.days) : nullptr;
}

// Whether the program was started with its standard output closed (then held on /dev/null).
bool standardOutputClosed = false;

// The run's world: the working folder, the system's clock, the console, the signals and
// libcurl, with `loader` for the channel list.
RunEnvironment ProcessEnvironment(const Settings& settings, Console& console, PageLoader& loader,
                                  AheadReader::MakeLoader makeLoader = {},
                                  AheadReader::MakeStore makeStore = {}) {
  return {CreateScheduleFile(),
          PrepareOutputs(ProcessCancel().signal()),
          standardOutputClosed ? nullptr : stdout,
          SystemClock(),
          *settings.siteZone,
          console,
          ProcessCancel(),
          loader,
          std::move(makeLoader),
          std::move(makeStore)};
}

int Generate(const CommandLine& line, const Settings& settings, Console& console) {
  HostPoliteness hosts(settings.network.retry.firstPause);
  if (line.mode == CommandLine::Mode::ListChannels) {
    const auto loader = MakeLoader(settings.network, hosts, nullptr, false);
    RunEnvironment env = ProcessEnvironment(settings, console, *loader);
    return ListChannels(settings, env);
  }
  std::optional<RunOptions> options = OptionsOf(line, console);
  if (!options) return kExitBadSetup;
  if (line.mode == CommandLine::Mode::Configure) {
    const auto loader = MakeLoader(settings.network, hosts, nullptr, false);
    RunEnvironment env = ProcessEnvironment(settings, console, *loader);
    return ConfigureGrabber(settings, *options, env);
  }
  std::unique_ptr<SharedPageCache> cache;
  // Each job fetches with a loader of its own; the hosts' politeness and the cache are shared.
  const auto makeLoader = [&] {
    return MakeLoader(settings.network, hosts, cache.get(), line.refresh, false);
  };
  const auto makeStore = [&]() -> std::unique_ptr<PageStore> {
    if (!cache) return nullptr;
    return std::make_unique<CachedPageStore>(*cache, true, !line.refresh);
  };
  options->jobs = line.jobs.value_or(settings.jobs);
  const auto loader = MakeLoader(settings.network, hosts, nullptr, false);
  std::optional<CachedPageStore> listStore;
  RunEnvironment env = ProcessEnvironment(settings, console, *loader, makeLoader, makeStore);
  if (!line.noCache) {
    env.openCache = [&] {
      cache = OpenCache(settings.cache, console);
      if (cache) loader->SetStore(&listStore.emplace(*cache, true), line.refresh);
    };
  }
  const int status = GenerateSchedule(settings, *options, env);
  constexpr std::int64_t kUnusedSeconds = 30 * 86400;
  if (cache && !ProcessCancel().requested()) {
    cache->Prune(kUnusedSeconds, settings.cache.maxBytes());
  }
  return status;
}

int Dump(const CommandLine& line, Console& console) {
  std::string error;
  const auto network = LoadNetworkSettings(error);
  if (!network) {
    console.Message(error);
    return kExitBadSetup;
  }
  HostPoliteness hosts(network->retry.firstPause);
  const auto loader = MakeLoader(*network, hosts, nullptr, false);
  const std::string& url = line.words[0];
  const LoadResult page =
      PageDump(*loader, url, line.words.size() > 1 ? line.words[1].c_str() : nullptr, stdout);
  if (page.outcome == LoadOutcome::Loaded) return kExitOk;
  if (page.outcome == LoadOutcome::Cancelled) return ProcessCancel().status();
  std::fflush(stdout);
  console.Message("cannot load " + EncodeUrl(url) + ": " + page.reason);
  return kExitPagesLost;
}

int TryOneSite(const CommandLine& line, const Settings& settings, Console& console) {
  HostPoliteness hosts(settings.network.retry.firstPause);
  const auto loader = MakeLoader(settings.network, hosts, nullptr, false);
  const SiteTrial trial{line.siteFile, line.words[0],
                        line.words.size() > 1 ? std::optional(line.words[1]) : std::nullopt};
  const int status =
      TrySite(trial, settings, *loader, ProcessCancel().signal(), SystemClock()(), stdout, console);
  return ProcessCancel().requested() ? ProcessCancel().status() : status;
}

int RunMode(const CommandLine& line, Console& console) {
  if (line.mode == CommandLine::Mode::Dump) return Dump(line, console);
  std::string error;
  const auto settings = LoadSettings(error);
  if (!settings) {
    console.Message(error);
    return kExitBadSetup;
  }
  if (line.mode == CommandLine::Mode::Sites) return ListSites(*settings, stdout, console);
  if (line.mode == CommandLine::Mode::TrySite) return TryOneSite(line, *settings, console);
  return Generate(line, *settings, console);
}

// The modes that print a listing of their own, without the banner.
bool Listing(CommandLine::Mode mode) {
  return mode == CommandLine::Mode::Sites || mode == CommandLine::Mode::TrySite;
}

// A program started with standard input, output or error closed would give that number to the
// next file or connection it opens, and its console output would go there (into a site's
// connection, say). Each one that is closed is held open on /dev/null.
void HoldConsoleDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) standardOutputClosed = true;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

Console::Level LevelOf(const CommandLine& line) {
  if (!line.quiet) return Console::Level::Normal;
  return line.grabber ? Console::Level::ErrorsOnly : Console::Level::NoProgress;
}

// The text of --help, --version, --description or --capabilities.
std::string InformationText(const CommandLine& line) {
  switch (line.mode) {
    case CommandLine::Mode::Help:
      return UsageText(line.grabber);
    case CommandLine::Mode::Version:
      return VersionText() + "\n";
    case CommandLine::Mode::Description:
      return DescriptionText() + "\n";
    case CommandLine::Mode::Capabilities:
      return "baseline\nmanualconfig\n";
    default:
      return {};
  }
}

// Where standard output is the product (a grabber's document, which the XMLTV tools and
// tvheadend read; a page's tree, the site definitions, a trial, the help), what is left of it
// is written out and it is closed, and a failure there (a full disk, an output closed when the
// program started) is one message and status 1. A person's pager or `head` that has read
// enough may leave (a broken pipe); a grabber's reader that leaves has lost the guide. The
// grab's document itself is written and checked by the run; a failure it told is not told
// again.
int EndStandardOutput(int status, bool wrote, bool grab, const std::string& name) {
  int error = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) error = errno != 0 ? errno : EIO;
  if (std::fclose(stdout) != 0 && error == 0) error = errno;
  if (wrote && standardOutputClosed) error = EBADF;
  if (error == EPIPE && !grab) return status;
  if (error == 0 || status == kExitInternalError) return status;
  Console(stderr, Console::Level::Normal, stderr, name)
      .Message(std::string("cannot write to standard output: ") + std::strerror(error));
  return kExitInternalError;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  HoldConsoleDescriptors();
  InstallCancelHandler();
  // Console output that nobody reads any more (a pipe whose reader has gone) must not end the
  // run: those writes fail quietly, and the files are still written.
  std::signal(SIGPIPE, SIG_IGN);
  std::setlocale(LC_CTYPE, "");
  const std::string name = StartedAsGrabber(argc, argv) ? kGrabberName : "tvsched";
  const Result<CommandLine> line = ParseCommandLine(argc, argv);
  if (!line) {
    Console(stdout, Console::Level::Normal, stderr, name).Message(line.error());
    return kExitBadSetup;
  }
  if (line->grabber) InstallCancelHandler(true);
  if (const std::string information = InformationText(*line); !information.empty()) {
    std::fputs(information.c_str(), stdout);
    return EndStandardOutput(kExitOk, true, line->grabber, name);
  }
  // A grabber's standard output holds nothing but its document.
  Console console(line->grabber ? stderr : stdout, LevelOf(*line), stderr, name);
  int status = kExitOk;
  try {
    if (!line->quiet && !Listing(line->mode)) {
      std::fprintf(line->grabber ? stderr : stdout, "%s\n", kBanner);
    }
    status = RunMode(*line, console);
    std::fflush(stdout);
  } catch (const ScheduleWriteError& failure) {
    std::fflush(stdout);
    console.Fatal(failure.what());
    status = kExitInternalError;
  } catch (const std::exception& failure) {
    console.InternalError(failure.what());
    std::fflush(stdout);
    status = kExitInternalError;
  }
  // A run's standard output is its console, whose lines nobody need read.
  if (!line->grabber && line->mode == CommandLine::Mode::Run) return status;
  return EndStandardOutput(status, !line->grabber, line->grabber, name);
}

}  // namespace tvsched
