#pragma once

#include <array>
#include <span>
#include <string_view>

namespace tvsched {

// A genre as the pages name it (in Russian, lower case) and the categories it gives in English:
// the ETSI genre name that tvheadend maps to its genre, and "Movie" or "Series" for the consumers
// that look for those words. Either may be empty.
struct Genre {
  std::string_view russian;
  std::string_view etsi;
  std::string_view kind;
};

// Every genre the guide knows, in the order README lists them.
std::span<const Genre> Genres();

// The genre of a Russian genre name ("фантастика", "Ток-шоу."; case, "ё" and a closing full stop
// do not matter), or none.
const Genre* FindGenre(std::string_view russian);

// The category that a title's marker stands for ("Художественный фильм" for "Х/ф"), or empty
// text when `marker` is none.
std::string_view MarkerCategory(std::string_view marker);

}  // namespace tvsched
