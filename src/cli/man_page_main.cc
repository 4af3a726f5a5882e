// Makes the man page from its template: the lines "@OPTIONS@" and "@ENVIRONMENT@" become the
// options and the settings as the program's own tables give them, so that the page, --help and
// the parsing never drift apart.
//   tvsched_man_page TEMPLATE OUTPUT

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/command_line.h"
#include "settings/settings.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tvsched_man_page TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "tvsched_man_page: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream page;
  for (std::string line; std::getline(in, line);) {
    if (line == "@OPTIONS@") {
      page << tvsched::OptionsManText();
    } else if (line == "@ENVIRONMENT@") {
      page << tvsched::SettingsManText();
    } else {
      page << line << "\n";
    }
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << page.str();
  return out.flush() ? 0 : 1;
}
