#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sites/site_definition.h"
#include "util/result.h"

namespace tvsched {

using SiteDefinitions = std::vector<std::shared_ptr<const SiteDefinition>>;

// The source of a definition that the program comes with.
inline constexpr const char* kBuiltIn = "built in";

// The folder of a user's own site definitions and whether the user named it (a folder named
// that is not there is an error; the default one may be missing).
struct SitesFolder {
  std::string path;  // empty: none
  bool named = false;
};

// The definitions in use: the shipped ones in their order, each replaced by the user's file of
// the same name ("spti.toml") when the folder has one, then the folder's other files ("*.toml",
// by name). The first fault of a file, or of the folder, is the error.
Result<SiteDefinitions> SitesInUse(const SitesFolder& folder);

// The definition in one file, as --try-site reads it.
Result<SiteDefinition> ReadSiteFile(const std::string& path);

}  // namespace tvsched
