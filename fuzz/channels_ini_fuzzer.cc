// Arbitrary bytes as channels.ini: loaded, saved in both forms next to it, and read back. What the
// user switched off must come back from the saved file, and a file that was not understood whole
// must be kept as channels.ini.bak, byte for byte.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "config/channel_config.h"
#include "config/channels_ini.h"

namespace tvsched {
namespace {

std::string directory;

std::string File(const char* name) { return directory + "/" + name; }

void Write(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Read(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// The user's two switches of every channel that has one.
std::map<std::string, std::uint32_t> Switches(const ChannelConfig& config) {
  std::map<std::string, std::uint32_t> switches;
  for (const auto& [id, entry] : config.channels) {
    if (entry.flags & (Disabled | NoAnnounces)) {
      switches[id] = entry.flags & (Disabled | NoAnnounces);
    }
  }
  return switches;
}

}  // namespace
}  // namespace tvsched

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* shm = "/dev/shm";
  std::string pattern = std::string(access(shm, W_OK) == 0 ? shm : "/tmp") + "/tvsched-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  tvsched::directory = pattern;
  std::atexit([] {
    for (const char* name : {"channels.ini", "channels.ini.bak"}) {
      unlink(tvsched::File(name).c_str());
    }
    rmdir(tvsched::directory.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tvsched;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = File("channels.ini");
  const std::string backup = File("channels.ini.bak");
  Write(path, bytes);
  unlink(backup.c_str());

  ChannelsIni ini(path);
  ChannelConfig config;
  Check(ini.LoadChannelConfig(config).ok());
  const auto switches = Switches(config);
  for (const char* id : {"3460", "33999", "3385"}) {
    ChannelEntry& entry = config.channels.EntryFor(id);
    entry.flags |= OnSite;
    entry.name = std::string("Channel ") + id;
  }
  // A site may name a channel, and give it an id, with any text but a zero byte (the texts the
  // channel list reader gives end at one).
  const std::string_view siteText = bytes.substr(0, bytes.find('\0'));
  config.channels.EntryFor("3385").name.assign(siteText);
  config.channels.EntryFor(std::string(siteText.substr(siteText.size() / 2, 24))).flags |= OnSite;

  std::int32_t counted = 0;
  ini.SaveChannelConfig(config, &counted);
  std::int32_t toRead = 0;
  for (const auto& [id, entry] : config.channels)
    toRead += entry.Has(OnSite) && !entry.Has(Disabled);
  Check(counted == toRead);
  std::string saved, kept;
  Check(Read(path, saved));
  Check(saved == FormatChannelConfig(config, false));
  if (Read(backup, kept)) Check(kept == bytes);

  ini.SaveChannelConfig(config, nullptr);
  Check(Read(path, saved));
  Check(saved == FormatChannelConfig(config, true));

  // The saved file is understood whole, and gives back every switch.
  unlink(backup.c_str());
  ChannelsIni again(path);
  ChannelConfig reloaded;
  Check(again.LoadChannelConfig(reloaded).ok());
  Check(reloaded.days == config.days);
  Check(reloaded.announcesOff == config.announcesOff);
  Check(Switches(reloaded) == switches);
  std::int32_t ignored = 0;
  again.SaveChannelConfig(reloaded, &ignored);
  Check(access(backup.c_str(), F_OK) != 0);
  return 0;
}
