#include "app/entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <string>

#include "app/cancel.h"
#include "app/generate_schedule.h"
#include "app/schedule_file.h"
#include "app/settings.h"
#include "page/curl_http_client.h"
#include "page/page_dump.h"
#include "page/page_loader.h"

namespace tvsched {

namespace {

constexpr const char* kBanner =
    "tvsched: the television schedule of NTV+ for the coming days\n"
    " [Programme text (c) NTV+];\n"
    " [Announces (c) NTV+, Sony Pictures Television International, NBC Universal, "
    "Crown Media]\n";

int RunMode(int argc, char** argv) {
  std::string error;
  if (argc <= 1) {
    const auto settings = LoadSettings(error);
    if (!settings) {
      std::fprintf(stderr, "tvsched: %s\n", error.c_str());
      return kExitBadSetup;
    }
    CurlHttpClient client(settings->timeouts);
    PageLoader loader(client, CancelRequested);
    return GenerateSchedule(*settings, loader);
  }
  const auto timeouts = LoadTimeouts(error);
  if (!timeouts) {
    std::fprintf(stderr, "tvsched: %s\n", error.c_str());
    return kExitBadSetup;
  }
  CurlHttpClient client(*timeouts);
  PageLoader loader(client, CancelRequested);
  PageDump(loader, argv[1], argc > 2 ? argv[2] : nullptr, stdout);
  return kExitOk;
}

// A program started with standard input, output or error closed would give that number to the
// next file or connection it opens, and its console output would go there (into a site's
// connection, say). Each one that is closed is held open on /dev/null.
void HoldConsoleDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

int RunProgram(int argc, char** argv) {
  HoldConsoleDescriptors();
  InstallCancelHandler();
  // Console output that nobody reads any more (a pipe whose reader has gone) must not end the
  // run: those writes fail quietly, and the files are still written.
  std::signal(SIGPIPE, SIG_IGN);
  std::setlocale(LC_CTYPE, "");
  try {
    std::puts(kBanner);
    const int status = RunMode(argc, argv);
    std::fflush(stdout);
    return status;
  } catch (const ScheduleWriteError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "\ntvsched: %s\n", error.what());
    return kExitInternalError;
  } catch (...) {
    std::fputs("\nInternal error occured\n", stdout);
    std::fflush(stdout);
    return kExitInternalError;
  }
}

}  // namespace tvsched
