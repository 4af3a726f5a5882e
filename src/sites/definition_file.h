#pragma once

#include <string>
#include <string_view>

#include "sites/site_definition.h"
#include "util/result.h"

namespace tvsched {

// Where a definition's text comes from: its key (its file's name without ".toml"), where it
// lies ("built in", or the file's path) and how its messages name the file.
struct DefinitionOrigin {
  std::string key;
  std::string source;
  std::string file;
};

// Reads a site definition from the text of its file (TOML; doc/sites.md gives its words). What
// is wrong with it is one line, "FILE:LINE:COLUMN: what is wrong", of the first fault met: a
// syntax error, an unknown key, a missing one, a value of the wrong type or form.
Result<SiteDefinition> ReadSiteDefinition(std::string_view text, const DefinitionOrigin& origin);

}  // namespace tvsched
