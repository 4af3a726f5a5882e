/*
 * Builds the list of site definitions a run works with by merging the built-in texts with the
 * definition files of a folder. SitesInUse walks the shipped sites in their order, lets a file
 * whose stem equals a shipped key take that site's place, then appends the files left over. Files
 * are parsed through ReadSiteFile, and the first failure ends the whole call, so a caller gets a
 * complete list or an error.
 */
#include "sites/site_catalog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "sites/definition_file.h"
#include "sites/shipped_sites.h"
#include "util/descriptor_io.h"

namespace tvsched {

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtension = ".toml";

Result<std::string> FileText(const std::string& path) {
  const auto failed = [&](int error) {
    return Fail("cannot read " + path + ": " + std::strerror(error));
  };
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(errno);
  std::string text;
  // A directory opens; reading it fails with EISDIR.
  const bool whole = ReadAll(fd, text, std::numeric_limits<std::size_t>::max());
  // close may overwrite errno, so the error of the read is kept first; it means something only
  // when ReadAll failed.
  const int error = errno;
  close(fd);
  if (!whole) return failed(error);
  return text;
}

std::string KeyOf(const std::string& path) { return fs::path(path).stem().string(); }

// The definition files of the folder, by name.
Result<std::vector<std::string>> FilesIn(const SitesFolder& folder) {
  std::vector<std::string> files;
  if (folder.path.empty()) return files;
  std::error_code error;
  fs::directory_iterator entries(folder.path, error);
  // A missing folder counts as empty only if the user did not name it. Any other error skips the
  // loop and is reported after it.
  if (error == std::errc::no_such_file_or_directory && !folder.named) return files;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::path& path = entries->path();
    // A separate error variable keeps an entry whose type cannot be told from ending the listing:
    // that entry is just passed over.
    std::error_code ignored;
    if (path.extension() == kExtension && fs::is_regular_file(path, ignored)) {
      files.push_back(path.string());
    }
  }
  if (error) {
    return Fail("cannot read the site definitions in " + folder.path + ": " + error.message());
  }
  // Directory iteration has no set order, so sorting keeps the list the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

Result<SiteDefinition> ReadSiteFile(const std::string& path) {
  const Result<std::string> text = FileText(path);
  if (!text) return text.failure();
  return ReadSiteDefinition(*text, {KeyOf(path), path, path});
}

Result<SiteDefinitions> SitesInUse(const SitesFolder& folder) {
  const Result<std::vector<std::string>> files = FilesIn(folder);
  if (!files) return files.failure();
  SiteDefinitions sites;
  std::vector<bool> taken(files->size(), false);
  const auto read = [&](std::size_t index) -> Status {
    // Marked by index so that the last loop does not add the file a second time.
    taken[index] = true;
    Result<SiteDefinition> site = ReadSiteFile((*files)[index]);
    if (!site) return site.failure();
    sites.push_back(std::make_shared<const SiteDefinition>(std::move(*site)));
    return {};
  };
  for (const ShippedSite& shipped : ShippedSites()) {
    const auto own = std::find_if(files->begin(), files->end(), [&](const std::string& path) {
      return KeyOf(path) == shipped.key;
    });
    if (own != files->end()) {
      if (Status status = read(static_cast<std::size_t>(own - files->begin())); !status) {
        return status.failure();
      }
      continue;
    }
    const std::string key(shipped.key);
    Result<SiteDefinition> site =
        ReadSiteDefinition(shipped.text, {key, kBuiltIn, "built-in " + key + kExtension});
    if (!site) return site.failure();
    sites.push_back(std::make_shared<const SiteDefinition>(std::move(*site)));
  }
  for (std::size_t i = 0; i < files->size(); ++i) {
    if (taken[i]) continue;
    if (Status status = read(i); !status) return status.failure();
  }
  return sites;
}

}  // namespace tvsched
