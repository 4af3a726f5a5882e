/*
 * Turns Russian genre words and the short markers of programme titles into the category names that
 * media software knows. Two constant tables hold the data: one gives a genre's Russian name with
 * up to two English categories, the other gives a marker with its written-out Russian category.
 * Both lookups bring the caller's text to a common form, then go through their table from the top
 * and stop at the first equal entry. Nothing here changes after it is set up, and what is returned
 * points into the tables, so it stays valid for the whole run.
 */
#include "guide/genres.h"

#include <array>
#include <iterator>
#include <string>

#include "guide/russian_text.h"

namespace tvsched {

namespace {

// tvheadend's names of the ETSI genres (EN 300 468), which its XMLTV grabber matches.
constexpr std::string_view kMovie = "Movie / Drama";
constexpr std::string_view kThriller = "Detective / Thriller";
constexpr std::string_view kAdventure = "Adventure / Western / War";
constexpr std::string_view kFantasy = "Science fiction / Fantasy / Horror";
constexpr std::string_view kComedy = "Comedy";
constexpr std::string_view kSoap = "Soap / Melodrama / Folkloric";
constexpr std::string_view kHistorical =
    "Serious / Classical / Religious / Historical movie / Drama";
constexpr std::string_view kNews = "News / Current affairs";
constexpr std::string_view kWeather = "News / Weather report";
constexpr std::string_view kNewsMagazine = "News magazine";
constexpr std::string_view kDocumentary = "Documentary";
constexpr std::string_view kDebate = "Discussion / Interview / Debate";
constexpr std::string_view kShow = "Show / Game show";
constexpr std::string_view kQuiz = "Game show / Quiz / Contest";
constexpr std::string_view kTalkShow = "Talk show";
constexpr std::string_view kSports = "Sports";
constexpr std::string_view kFootball = "Football / Soccer";
constexpr std::string_view kChildren = "Children's / Youth programs";
constexpr std::string_view kCartoons = "Cartoons / Puppets";
constexpr std::string_view kMusic = "Music / Ballet / Dance";
constexpr std::string_view kArts = "Arts / Culture (without music)";
constexpr std::string_view kScience = "Education / Science / Factual topics";
constexpr std::string_view kNature = "Nature / Animals / Environment";
constexpr std::string_view kTravel = "Tourism / Travel";
constexpr std::string_view kCooking = "Cooking";
constexpr std::string_view kHealth = "Fitness and health";
// The words by which Kodi, Jellyfin and Plex tell films and series.
constexpr std::string_view kFilm = "Movie";
constexpr std::string_view kSeries = "Series";

// The two English columns are independent, and either may be empty: "телесериал" gives "Movie /
// Drama" and "Series", "фильм" only "Movie", "драма" only "Movie / Drama". Code that uses an entry
// must therefore be ready to skip an empty column. The Russian names are compared as they stand
// here, so a new one has to be written just as ComparedText would give it, or it is never found.
constexpr Genre kGenres[] = {
    // The titles' markers and the descriptions' kinds.
    {"художественный фильм", kMovie, kFilm},
    {"фильм", "", kFilm},
    {"мультфильм", kCartoons, kFilm},
    {"документальный фильм", kDocumentary, kFilm},
    {"сериал", "", kSeries},
    {"телесериал", kMovie, kSeries},
    {"мультсериал", kCartoons, kSeries},
    {"документальный сериал", kDocumentary, kSeries},
    {"комедийный сериал", kComedy, kSeries},
    {"детективный сериал", kThriller, kSeries},
    {"криминальный сериал", kThriller, kSeries},
    {"семейный сериал", kMovie, kSeries},
    {"фантастический сериал", kFantasy, kSeries},
    // The announces' genres.
    {"драма", kMovie, ""},
    {"семейная драма", kMovie, ""},
    {"криминальная драма", kThriller, ""},
    {"детектив", kThriller, ""},
    {"триллер", kThriller, ""},
    {"боевик", kAdventure, ""},
    {"приключения", kAdventure, ""},
    {"вестерн", kAdventure, ""},
    {"фантастика", kFantasy, ""},
    {"фэнтези", kFantasy, ""},
    {"мистика", kFantasy, ""},
    {"ужасы", kFantasy, ""},
    {"комедия", kComedy, ""},
    {"мелодрама", kSoap, ""},
    {"исторический", kHistorical, ""},
    {"новости", kNews, ""},
    {"информационная программа", kNews, ""},
    {"информационно-развлекательная программа", kNewsMagazine, ""},
    {"прогноз погоды", kWeather, ""},
    {"документальный", kDocumentary, ""},
    {"интервью", kDebate, ""},
    {"ток-шоу", kTalkShow, ""},
    {"шоу", kShow, ""},
    {"реалити-шоу", kShow, ""},
    {"развлекательная программа", kShow, ""},
    {"викторина", kQuiz, ""},
    {"спорт", kSports, ""},
    {"футбол", kFootball, ""},
    {"детский", kChildren, ""},
    {"музыка", kMusic, ""},
    {"концерт", kMusic, ""},
    {"культура", kArts, ""},
    {"научно-популярный", kScience, ""},
    {"природа", kNature, ""},
    {"путешествия", kTravel, ""},
    {"кулинария", kCooking, ""},
    {"здоровье", kHealth, ""},
};

// Different markers may share a category, as "Х/ф" and "Фильм" do. Each category, put in lower
// case, is also a name in kGenres; keep the two tables in step when adding a marker.
constexpr std::pair<std::string_view, std::string_view> kMarkers[] = {
    {"Х/ф", "Художественный фильм"},
    {"М/ф", "Мультфильм"},
    {"Т/с", "Телесериал"},
    {"Д/ф", "Документальный фильм"},
    {"Д/с", "Документальный сериал"},
    {"М/с", "Мультсериал"},
    {"Фильм", "Художественный фильм"},
};

}  // namespace

std::span<const Genre> Genres() { return kGenres; }

// Only the caller's text is converted, not the table's. The whole name must be equal, so a phrase
// that merely contains a genre finds nothing and gives null.
const Genre* FindGenre(std::string_view russian) {
  const std::string name = ComparedText(russian);
  for (const Genre& genre : kGenres) {
    if (genre.russian == name) return &genre;
  }
  return nullptr;
}

// The marker must equal a table entry as a whole once both are folded; an unknown one gives an
// empty view. The result is the category as kMarkers spells it, with its capital letter.
std::string_view MarkerCategory(std::string_view marker) {
  // The markers as they are compared, folded once.
  static const std::array<std::string, std::size(kMarkers)> kFolded = [] {
    std::array<std::string, std::size(kMarkers)> folded;
    // The folded copies keep the order of kMarkers, so that an index found in one serves for the
    // other.
    for (std::size_t i = 0; i < folded.size(); ++i) folded[i] = Folded(kMarkers[i].first);
    return folded;
  }();
  const std::string folded = Folded(marker);
  for (std::size_t i = 0; i < kFolded.size(); ++i) {
    if (kFolded[i] == folded) return kMarkers[i].second;
  }
  return {};
}

}  // namespace tvsched
