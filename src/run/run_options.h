#pragma once

#include <optional>
#include <string>

namespace tvsched {

// What a run writes, and where.
struct RunOptions {
  std::string configFile = "channels.ini";
  bool makeConfigFolder = false;              // the folder of the grabber's default configuration
  bool scheduleNew = true;                    // write the schedule to `scheduleFile`
  std::string scheduleFile = "schedule.new";  // in the working directory
  std::optional<std::string> xmltvFile;       // also write the guide as XMLTV there
  std::optional<std::string> htmlFile;        // also write the guide as a web page there
  // A grabber's run: the configuration is a file the user named, the guide goes to `outputFile`
  // or standard output, and lost pages are warnings when the guide has programmes.
  bool grabber = false;
  std::optional<std::string> outputFile;
  std::optional<int> days;  // instead of the configuration's
  int offset = 0;           // the first day, counted from today
  int jobs = 1;             // how many pages are read at a time

  bool writesGuide() const { return xmltvFile || htmlFile || grabber; }
};

}  // namespace tvsched
