/*
 * Checks the lookup from Russian category names to English ones and that the README shows the same
 * table. FindGenre must give back entries of the table that Genres lists, and what MarkerCategory
 * makes of a short marker must in turn be a name FindGenre knows.
 */
#include "guide/genres.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "guide/russian_text.h"

namespace tvsched {
namespace {

// Case, outer spaces, a final dot and a no-break space do not matter, but the rest must match as a
// whole: "ток шоу" without its hyphen and a list of two genres find nothing.
TEST(GenresTest, FindsGenresAsThePagesWriteThem) {
  const struct {
    const char* name;
    const char* etsi;  // empty: no genre
    const char* kind;
  } kCases[] = {
      {"фантастика", "Science fiction / Fantasy / Horror", ""},
      {"Ток-шоу.", "Talk show", ""},
      {"  Детективный\u00A0сериал ", "Detective / Thriller", "Series"},
      {"ФИЛЬМ", "", "Movie"},
      {"Фэнтези", "Science fiction / Fantasy / Horror", ""},
      {"Телесериал", "Movie / Drama", "Series"},
      {"ток шоу", nullptr, nullptr},
      {"фантастика, ужасы", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    const Genre* genre = FindGenre(c.name);
    // Null means that no entry is expected, while "" expects an entry whose `etsi` is empty.
    if (!c.etsi) {
      EXPECT_EQ(genre, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(genre, nullptr) << c.name;
    EXPECT_EQ(genre->etsi, c.etsi) << c.name;
    EXPECT_EQ(genre->kind, c.kind) << c.name;
  }
  EXPECT_EQ(MarkerCategory("Х/ф"), "Художественный фильм");
  EXPECT_EQ(MarkerCategory("м/с"), "Мультсериал");
  EXPECT_EQ(MarkerCategory("Х/Ф/"), "");
  for (const char* marker : {"Х/ф", "М/ф", "Т/с", "Д/ф", "Д/с", "М/с"}) {
    EXPECT_NE(FindGenre(MarkerCategory(marker)), nullptr) << marker;
  }
  for (const Genre& genre : Genres()) {
    EXPECT_EQ(Folded(genre.russian), genre.russian) << "each name is written folded";
    // Addresses are compared, so a name listed twice would fail for one of its entries.
    EXPECT_EQ(FindGenre(genre.russian), &genre) << genre.russian << " is there once";
  }
}

// README lists the table between its two markers, a row per genre.
TEST(GenresTest, TheReadmeListsTheTable) {
  std::ifstream file(std::string(TVSCHED_TEST_DATA) + "/../README.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::string readme = text.str();
  const std::size_t start = readme.find("<!-- categories -->\n");
  const std::size_t end = readme.find("<!-- /categories -->");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string rows = "| Russian category | English categories |\n|---|---|\n";
  for (const Genre& genre : Genres()) {
    std::string english(genre.etsi);
    // The comma appears only between two parts: "Detective / Thriller, Series", but plain "Movie".
    if (!genre.kind.empty()) english += (english.empty() ? "" : ", ") + std::string(genre.kind);
    rows += "| " + std::string(genre.russian) + " | " + english + " |\n";
  }
  // The opening marker with its newline is 20 characters long. Rows must stand in the table's
  // order.
  EXPECT_EQ(readme.substr(start + 20, end - start - 20), rows);
}

}  // namespace
}  // namespace tvsched
