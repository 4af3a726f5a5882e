#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvsched {

// The rules by which the Russian texts of the pages (UTF-8) become guide elements.

struct Credits {
  std::vector<std::string> directors;
  std::vector<std::string> actors;
  std::vector<std::string> writers;
  std::vector<std::string> presenters;

  bool empty() const {
    return directors.empty() && actors.empty() && writers.empty() && presenters.empty();
  }
};

// A season and an episode, each counted from 1.
struct EpisodeNumber {
  std::optional<int> season;
  std::optional<int> episode;

  bool empty() const { return !season && !episode; }
  // XMLTV's own numbers, counted from 0: "4.11." for season 5, episode 12; ".17."; "0..".
  std::string XmltvNs() const;
  // As a screen shows it: "S05E12", "E18", "S01".
  std::string Onscreen() const;
};

// A title without what it says besides the name: "Х/ф «Экипаж» (16+)" is the film "Экипаж",
// for viewers of 16 and over; "т/с Малой. 1 с." is the first episode of the series "Малой".
struct TitleParts {
  std::string name;
  // "Х/ф", "М/ф", "Т/с", "Д/ф", "Д/с" or "М/с" as written, or "Фильм" before a quoted name.
  std::string marker;
  std::string age;  // "16+"
  bool subtitles = false;
  EpisodeNumber episode;  // what follows the name: "1 с.", "1-я серия", "Серия 5", "2-й сезон"
  std::string episodes;  // two episodes at once, as written: "25-я и 26-я серии" (episode 25)
};
TitleParts ReadTitle(std::string_view title);

// What the texts of a programme say besides their prose. Where two texts say one thing (a year,
// a sub-title), the first one read wins; names and categories gather.
struct TextFacts {
  std::string subTitle;
  Credits credits;
  std::string year;
  std::vector<std::string> countries;
  std::vector<std::string> categories;  // in Russian, as the pages write them
  EpisodeNumber episode;
  bool premiere = false;
  bool subtitles = false;
  std::string age;  // "0+", "6+", "12+", "16+" or "18+"

  // Adds a category unless one of the same name, or of the same kind ("Фильм" beside
  // "Художественный фильм"), is there.
  void AddCategory(std::string_view category);
};

// Reads one line of a programme's texts sentence by sentence. A sentence that says nothing but
// facts goes into `facts` whole: a credit ("Режиссёр: Леонид Гайдай", "В ролях: А, Б и В"),
// labelled facts ("Год: 2001", "Жанр: драма, комедия", "Страна: США"), or comma-separated parts
// that each say one thing ("Сериал. 5-й сезон, 12-я серия", "США, 1982", "Серия «Конец времени»",
// "Премьера сезона!", "С субтитрами", "16+"). A sentence that opens with a credit and goes on
// in prose ("Ведущая Елена Малышева рассказывает ...") gives its names and stays. Gives back
// what is left of the line for the description: empty when nothing is.
std::string ReadLine(std::string_view line, TextFacts& facts);

}  // namespace tvsched
