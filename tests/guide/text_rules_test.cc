/*
 * Runs rows of Russian listing text through the readers of titles, description lines, episode
 * numbers and star ratings, then through DescribeProgramme, which merges what the title,
 * description, announce and site notes say into one guide entry. ReadLine adds the facts it finds
 * to a TextFacts and returns the words that stay for the description. List and Show flatten lists
 * and facts into one string, so a row states its whole expected result and an unexpected fact in a
 * printed field fails the comparison. The later tests cover which text wins when several speak of
 * the same thing, and how a poster's address is resolved against its page.
 */
#include "guide/text_rules.h"

#include <gtest/gtest.h>

#include "guide/guide_programme.h"

namespace tvsched {
namespace {

// An empty list gives an empty string, which lets Show leave that part out and lets a table row
// expect "" for no entries.
std::string List(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// What the facts hold, as "name=value" parts.
std::string Show(const TextFacts& facts) {
  std::vector<std::string> parts;
  // Empty values are skipped, so a row names just the facts its line should yield, and a line
  // without facts is expected as "".
  const auto add = [&](const char* name, const std::string& value) {
    if (!value.empty()) parts.push_back(std::string(name) + "=" + value);
  };
  add("sub", facts.subTitle);
  add("dir", List(facts.credits.directors));
  add("act", List(facts.credits.actors));
  add("wri", List(facts.credits.writers));
  add("pre", List(facts.credits.presenters));
  add("year", facts.year);
  add("country", List(facts.countries));
  add("cat", List(facts.categories));
  // The episode goes in by its on-screen form, which is empty when neither season nor episode is
  // known, so the part then drops out like an empty text.
  add("ep", facts.episode.Onscreen());
  // The two flags have no value to print, so each stands as a bare word when set and is absent
  // when not.
  if (facts.premiere) parts.push_back("premiere");
  if (facts.subtitles) parts.push_back("subtitles");
  add("age", facts.age);
  std::string text;
  // Parts are parted by "; " while List uses a bare comma, so "year=2001; country=США,Канада"
  // shows where one fact ends and the next begins.
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// ReadTitle peels marks off both ends of a title and must leave lookalikes whole. An episode
// counts if a full stop parts it from the name: "Малой. 1-я серия" gives "Малой" and E01, while
// "Малой 1 с." stays as it is. Guillemets come off when one pair encloses the name, so "«Москва» и
// «Петушки»" keeps its own. A title that is nothing but a mark, such as "16+" or "Х/ф", remains
// the name, so a programme is not left untitled.
TEST(TextRulesTest, Titles) {
  const struct {
    const char* title;
    const char* name;
    const char* marker;
    const char* age;
    bool subtitles;
    // The last two members have defaults, so rows about titles without an episode can stop after
    // the subtitles flag and still check that no episode was found.
    const char* episode = "";   // as a screen shows it
    const char* episodes = "";  // two at once
  } kCases[] = {
      {"Х/ф «Служебный роман»", "Служебный роман", "Х/ф", "", false},
      {"М/ф «Ну, погоди!»", "Ну, погоди!", "М/ф", "", false},
      {"Т/с «Участок»", "Участок", "Т/с", "", false},
      {"Д/ф «Вселенная Стивена Хокинга»", "Вселенная Стивена Хокинга", "Д/ф", "", false},
      {"Д/с «Через червоточину»", "Через червоточину", "Д/с", "", false},
      {"М/с «Приключения Тинтина»", "Приключения Тинтина", "М/с", "", false},
      {"Х/ф Бегущий по лезвию", "Бегущий по лезвию", "Х/ф", "", false},
      {"«Вавилон\u00A05»", "Вавилон 5", "", "", false},
      {"\"Вавилон 5\"", "Вавилон 5", "", "", false},
      {"Х/ф «Экипаж» (16+)", "Экипаж", "Х/ф", "16+", false},
      {"Вечерние новости (с субтитрами)", "Вечерние новости", "", "", true},
      {"Новости (с субтитрами) 12+", "Новости", "", "12+", true},
      {"Ночной эфир [18+]", "Ночной эфир", "", "18+", false},
      {"  Film\n ", "Film", "", "", false},
      // What only looks like a marker, guillemets or an age mark stays.
      {"Звёздный крейсер «Галактика»", "Звёздный крейсер «Галактика»", "", "", false},
      {"«Москва» и «Петушки»", "«Москва» и «Петушки»", "", "", false},
      {"Х/ф", "Х/ф", "", "", false},
      {"Х/фильм", "Х/фильм", "", "", false},
      {"Дети 2+", "Дети 2+", "", "", false},
      {"16+", "16+", "", "", false},
      // The episode after the name, as Russian listings write it.
      {"т/с Малой. 1 с.", "Малой", "т/с", "", false, "E01"},
      {"Основание Осман. 401 с.", "Основание Осман", "", "", false, "E401"},
      {"Малой. 1-я серия", "Малой", "", "", false, "E01"},
      {"Малой. Серия 5", "Малой", "", "", false, "E05"},
      {"Т/с «Малой». 3-я серия (16+)", "Малой", "Т/с", "16+", false, "E03"},
      {"Доктор Хаус. 2-й сезон, 5-я серия", "Доктор Хаус", "", "", false, "S02E05"},
      {"Склифосовский. 25-я и 26-я серии", "Склифосовский", "", "", false, "E25",
       "25-я и 26-я серии"},
      // The full stop before a mark that is taken off goes with it.
      {"Время покажет. (16+)", "Время покажет", "", "16+", false},
      {"Новости. (с субтитрами)", "Новости", "", "", true},
      {"Жди меня... (12+)", "Жди меня...", "", "12+", false},
      {"Время покажет.", "Время покажет.", "", "", false},
      // "Фильм" before a quoted name is a film's marker.
      {"Фильм \"Помпеи\"", "Помпеи", "Фильм", "", false},
      {"фильм «Помпеи» (12+)", "Помпеи", "фильм", "12+", false},
      // What only looks like an episode or a film's marker stays.
      {"Малой 1 с.", "Малой 1 с.", "", "", false},
      {"Малой. 1 с", "Малой. 1 с", "", "", false},
      {"Новости. Спорт", "Новости. Спорт", "", "", false},
      {"Москва. 2019", "Москва. 2019", "", "", false},
      {"Доктор Кто. Серия «Конец времени»", "Доктор Кто. Серия «Конец времени»", "", "", false},
      {". 1 с.", ". 1 с.", "", "", false},
      {"Фильм о войне", "Фильм о войне", "", "", false},
      {"Фильм «Один» и «Два»", "Фильм «Один» и «Два»", "", "", false},
  };
  for (const auto& c : kCases) {
    const TitleParts parts = ReadTitle(c.title);
    // The name is compared after its blanks are tidied: the no-break space in "Вавилон 5" comes
    // back as a plain one, and outer blanks and line ends are gone.
    EXPECT_EQ(parts.name, c.name) << c.title;
    // The marker keeps the letter case of the title, so "т/с" and "Т/с" are different expected
    // values.
    EXPECT_EQ(parts.marker, c.marker) << c.title;
    EXPECT_EQ(parts.age, c.age) << c.title;
    EXPECT_EQ(parts.subtitles, c.subtitles) << c.title;
    EXPECT_EQ(parts.episode.Onscreen(), c.episode) << c.title;
    // For two episodes at once, the number holds the first, E25, and this text keeps the title's
    // own words, "25-я и 26-я серии", so the second is not lost.
    EXPECT_EQ(parts.episodes, c.episodes) << c.title;
  }
}

// Follows what ReadTitle takes off a title into the finished entry: the marker becomes a category,
// the episode joins the one from the description, and the words for two episodes need a place of
// their own. They become the sub-title when no other text gives one. When the description names
// the episode, as "Серия «Выбор»" does, that name is the sub-title and the two-episode words open
// the description instead.
TEST(TextRulesTest, WhatATitleSaysBesidesTheNameJoinsTheOtherTexts) {
  const struct {
    const char* title;
    const char* description;
    const char* name;
    const char* episode;  // xmltv_ns
    const char* subTitle;
    const char* desc;
    const char* categories;
  } kCases[] = {
      {"т/с Малой. 1 с.", "", "Малой", ".0.", "", "", "Телесериал"},
      // The title's episode comes first; the description's season joins it.
      {"Малой. 1-я серия", "2-й сезон, 3-я серия", "Малой", "1.0.", "", "", ""},
      {"Склифосовский. 25-я и 26-я серии", "", "Склифосовский", ".24.", "25-я и 26-я серии", "",
       ""},
      {"Склифосовский. 25-я и 26-я серии", "Серия «Выбор». Врачи спорят.", "Склифосовский", ".24.",
       "Выбор", "25-я и 26-я серии\nВрачи спорят.", ""},
      {"Фильм \"Помпеи\"", "", "Помпеи", "", "", "", "Художественный фильм"},
  };
  for (const auto& c : kCases) {
    // The values after the description are the HD flag, the announce, its address and the site
    // notes, left unset here so that the title and description are the sole sources.
    const GuideProgramme p = DescribeProgramme({c.title, c.description, false, {}, "", {}});
    EXPECT_EQ(p.title, c.name) << c.title;
    // A row writes "" for no episode, so the xmltv_ns form is asked for only when a number is
    // there. That form counts from zero: the title's episode 1 with the description's season 2
    // becomes "1.0.", and the description's episode 3 loses to the title's.
    EXPECT_EQ(p.episode.empty() ? "" : p.episode.XmltvNs(), c.episode) << c.title;
    EXPECT_EQ(p.subTitle, c.subTitle) << c.title;
    EXPECT_EQ(p.desc, c.desc) << c.title;
    EXPECT_EQ(List(p.categories), c.categories) << c.title;
  }
  // One Russian category can stand for two English ones: the marker "Фильм" gives the broad "Movie
  // / Drama" first and then the plain "Movie".
  EXPECT_EQ(List(DescribeProgramme({"Фильм \"Помпеи\"", "", false, {}, "", {}}).englishCategories),
            "Movie / Drama,Movie");
}

// The first category sets the case of the first letter for those after it. "семейная драма" turns
// "Семейный сериал" into "семейный сериал", and the marker's "Художественный фильм" turns "драма"
// into "Драма". Latin letters and "ё" count too, so "drama" lowers "Комедия". A first category
// that begins with a digit, as "3D" does, sets no case and leaves the rest as written.
TEST(TextRulesTest, TheRussianCategoriesTakeTheCaseOfTheFirst) {
  const struct {
    const char* title;
    const char* description;
    const char* list;  // of the announce
    const char* categories;
  } kCases[] = {
      {"Дом", "Семейный сериал", "Жанр: семейная драма", "семейная драма,семейный сериал"},
      {"Новости", "Информационная программа", "Жанр: новости", "новости,информационная программа"},
      {"Х/ф «Экипаж»", "", "Жанр: драма, фильм-катастрофа",
       "Художественный фильм,Драма,Фильм-катастрофа"},
      {"Ночь", "", "Жанр: мистика, Ужасы, ёлки", "мистика,ужасы,ёлки"},
      {"Ночь", "", "Жанр: Ёлки, мистика", "Ёлки,Мистика"},
      {"Ночь", "", "Жанр: drama, Комедия", "drama,комедия"},
      {"Ночь", "", "Жанр: 3D, Комедия", "3D,Комедия"},
      {"Ночь", "", "Жанр: мистика, 3D", "мистика,3D"},
  };
  for (const auto& c : kCases) {
    // The announce here has an empty body and the row's list. The expected order shows the
    // sources' rank: the title's marker, then the announce's genres, then the kind found in the
    // description.
    const GuideProgramme p =
        DescribeProgramme({c.title, c.description, false, Announce{"", c.list}, "", {}});
    EXPECT_EQ(List(p.categories), c.categories) << c.list;
  }
}

// ReadLine has two results, the words that stay and the facts it adds, and a sentence can yield
// both: "Ведущая Елена Малышева рассказывает, ..." names a presenter and still stays whole as
// prose. A sentence that is wholly a fact is taken out, so "Премьера сезона! Инспектор ..." keeps
// its second sentence alone.
TEST(TextRulesTest, LinesOfFactsAndProse) {
  // Unlabelled facts need firm evidence. A country needs a year after it, so "США, 1982" is read
  // but "Великобритания" alone stays text, and "Лос-Анджелес, 2019 год" is prose because the place
  // is no country. A label lowers that bar without removing it: "Страна: США, 1982" yields США,
  // yet the line is kept because part of it was not understood.
  const struct {
    const char* line;
    const char* kept;  // what stays for the description
    const char* facts;
  } kCases[] = {
      // Episodes.
      {"Сериал. 5-й сезон, 12-я серия", "", "cat=Сериал; ep=S05E12"},
      {"Сезон 4, серия 3", "", "ep=S04E03"},
      {"3-й сезон, 5-я серия", "", "ep=S03E05"},
      {"2 сезон, 4 серия", "", "ep=S02E04"},
      {"12-я серия", "", "ep=E12"},
      {"Серия 3", "", "ep=E03"},
      {"Выпуск 18", "", "ep=E18"},
      {"1-й сезон", "", "ep=S01"},
      {"Сериал. 1-й сезон.", "", "cat=Сериал; ep=S01"},
      {"Серия «Конец времени»", "", "sub=Конец времени"},
      {"Серия \"Конец\"", "", "sub=Конец"},
      {"Выпуск новостей с Екатериной Андреевой.", "Выпуск новостей с Екатериной Андреевой.", ""},
      {"Серия из жизни", "Серия из жизни", ""},
      // Countries and years.
      {"США, 1982", "", "year=1982; country=США"},
      {"Фильм, США, 1982", "", "year=1982; country=США; cat=Фильм"},
      {"США, Канада, 2001", "", "year=2001; country=США,Канада"},
      {"Новая Зеландия, 2005", "", "year=2005; country=Новая Зеландия"},
      {"Лос-Анджелес, 2019 год. Охотник Декард выслеживает беглых репликантов.",
       "Лос-Анджелес, 2019 год. Охотник Декард выслеживает беглых репликантов.", ""},
      {"Великобритания", "Великобритания", ""},
      {"США, 1982, фильм о съёмках", "США, 1982, фильм о съёмках", ""},
      // Credits.
      {"Режиссёр: Леонид Гайдай", "", "dir=Леонид Гайдай"},
      {"Режиссер Александр Митта. В главных ролях: Леонид Филатов, Александра Яковлева и "
       "Георгий Жжёнов",
       "", "dir=Александр Митта; act=Леонид Филатов,Александра Яковлева,Георгий Жжёнов"},
      {"В ролях: Майкл Лэндон, Мелисса Гилберт.", "", "act=Майкл Лэндон,Мелисса Гилберт"},
      {"В главной роли Дэвид Теннант", "", "act=Дэвид Теннант"},
      {"Режиссёр: Э. Рязанов", "", "dir=Э. Рязанов"},
      {"Сценарий: Джефф Истин", "", "wri=Джефф Истин"},
      {"Автор сценария: Рене Балсер", "", "wri=Рене Балсер"},
      {"Ведущие: Екатерина Стриженова, Андрей Малахов", "",
       "pre=Екатерина Стриженова,Андрей Малахов"},
      {"Ведущая Елена Малышева рассказывает, как сохранить здоровье зимой.",
       "Ведущая Елена Малышева рассказывает, как сохранить здоровье зимой.", "pre=Елена Малышева"},
      {"Ведущий Александр Васильев и «модный суд».", "Ведущий Александр Васильев и «модный суд».",
       "pre=Александр Васильев"},
      {"Ведущие рассказывают о главных событиях дня.",
       "Ведущие рассказывают о главных событиях дня.", ""},
      {"Сценарий фильма написан в 1970 году.", "Сценарий фильма написан в 1970 году.", ""},
      // Marks.
      {"Премьера", "", "premiere"},
      {"Премьера сезона!", "", "premiere"},
      {"Премьера сезона! Инспектор Барнаби расследует убийство.",
       "Инспектор Барнаби расследует убийство.", "premiere"},
      {"С\u00A0субтитрами", "", "subtitles"},
      {"(с субтитрами)", "", "subtitles"},
      {"16+", "", "age=16+"},
      {"(12+)", "", "age=12+"},
      {"Ночной эфир 18+", "Ночной эфир 18+", ""},
      // Labelled facts of an announce's list.
      {"Год: 2001", "", "year=2001"},
      {"Год: 2001-2005", "Год: 2001-2005", ""},
      {"Жанр: мистика, ужасы", "", "cat=мистика,ужасы"},
      {"Страна: США, Канада", "", "country=США,Канада"},
      // What a label's list holds that is no country or genre is not taken as one.
      {"Страна: США, 1982", "Страна: США, 1982", "country=США"},
      {"Страна: США, Фр", "", "country=США,Фр"},
      {"Жанр: драма, 16", "Жанр: драма, 16", "cat=драма"},
      {"Жанр: драма,", "", "cat=драма"},
      // Kinds and genres said as a line of their own.
      {"Комедийный сериал", "", "cat=Комедийный сериал"},
      {"Информационно-развлекательная программа.", "",
       "cat=Информационно-развлекательная программа"},
      {"Сериал \"Вавилон 5\" & фильм о съёмках", "Сериал \"Вавилон 5\" & фильм о съёмках", ""},
      {"Ток-шоу о здоровье", "Ток-шоу о здоровье", ""},
      {"  Лишние   пробелы\u00A0и\tтабуляция ", "Лишние пробелы и табуляция", ""},
      {"", "", ""},
  };
  for (const auto& c : kCases) {
    // The facts start empty for each row. Shared ones would carry over, and as the first value
    // found wins, a later row's year or age would be ignored.
    TextFacts facts;
    // Kept text also has its blanks tidied: runs of spaces, tabs and no-break spaces become one
    // space, and the ends are trimmed.
    EXPECT_EQ(ReadLine(c.line, facts), c.kept) << c.line;
    EXPECT_EQ(Show(facts), c.facts) << c.line;
  }
}

// Lines read into the same facts fill gaps but do not overwrite. "Франция, 1990" comes after a
// country and a year are known, so neither changes, and "18+" loses to "16+". Actors and
// categories gather across lines without repeats, which is why "А Б" appears once.
TEST(TextRulesTest, TheFirstTextToSayAThingWins) {
  TextFacts facts;
  // The order of these lines is the test: moving a later line before its rival would change which
  // value is expected.
  for (const char* line :
       {"Страна: США, Канада", "Год: 2001", "Сезон 5", "Франция, 1990", "Серия 12",
        "Сезон 6, серия 13", "Серия «Первая»", "Серия «Вторая»", "16+", "18+", "В ролях: А Б, В Г",
        "В главной роли А Б", "Художественный фильм", "Фильм", "Сериал", "фантастика",
        "Фантастика."}) {
    // The returned text is ignored, since this test is about the facts alone.
    ReadLine(line, facts);
  }
  // Season and episode are filled separately: "Сезон 5" and "Серия 12" make S05E12, and "Сезон 6,
  // серия 13" finds both taken. "Фильм" adds nothing after "Художественный фильм", and
  // "Фантастика." equals "фантастика" once case and full stop are set aside.
  EXPECT_EQ(Show(facts),
            "sub=Первая; act=А Б,В Г; year=2001; country=США,Канада; "
            "cat=Художественный фильм,Сериал,фантастика; ep=S05E12; age=16+");
}

// The two written forms differ in where they start counting. xmltv_ns counts from zero, so season
// 5, episode 12 is "4.11.", while the on-screen form keeps 5 and 12 and pads to at least two
// digits, leaving 104 uncut. A missing half stays blank in the first form, "0.." for season 1
// alone, and is left out of the second, "S01".
TEST(TextRulesTest, EpisodeNumbers) {
  const struct {
    std::optional<int> season;
    std::optional<int> episode;
    const char* xmltv;
    const char* onscreen;
  } kCases[] = {
      {5, 12, "4.11.", "S05E12"},
      {std::nullopt, 18, ".17.", "E18"},
      {1, std::nullopt, "0..", "S01"},
      {12, 104, "11.103.", "S12E104"},
  };
  for (const auto& c : kCases) {
    const EpisodeNumber number{c.season, c.episode};
    EXPECT_EQ(number.XmltvNs(), c.xmltv);
    EXPECT_EQ(number.Onscreen(), c.onscreen);
  }
  // An episode number is empty when both halves are unset; one of them is enough to make it worth
  // writing.
  EXPECT_TRUE(EpisodeNumber{}.empty());
}

// A rating is written out of ten, or as "" when it can't be used. A decimal comma becomes a point
// and outer blanks go, so "7,9" gives "7.9/10". Values above 10, a sign, a point without digits
// after it, or a second point are refused.
TEST(TextRulesTest, StarRatings) {
  const struct {
    const char* rating;
    // Zero votes cancel the rating, so "8.4" with "(0 голосов)" gives nothing, but an empty votes
    // text does not: "7,9" without votes still counts.
    const char* votes;
    const char* stars;
  } kCases[] = {
      {"8.4", "(312 голосов)", "8.4/10"},
      {"7,9", "", "7.9/10"},
      {" 10 ", "", "10/10"},
      {"0.5", "(1 голос)", "0.5/10"},
      {"8.4", "(0 голосов)", ""},
      {"10.5", "", ""},
      {"11", "", ""},
      {"8.", "", ""},
      {"-1", "", ""},
      {"8.4.1", "", ""},
      {"", "", ""},
      {"отлично", "", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(StarRating(c.rating, c.votes), c.stars) << c.rating;
}

// Gives every kind of source something to say, with overlaps, to check both the merging and the
// ranking in one entry.
TEST(TextRulesTest, AProgrammeFromAllItsTexts) {
  ProgrammeTexts texts;
  texts.title = "Звёздные врата: SG-1";
  // This line is wholly facts, so it supplies the season, the episode and a category but no words
  // of the description.
  texts.description = "Сериал. 5-й сезон, 12-я серия";
  texts.hd = true;
  // The body mixes prose with an actor's line, and the list mixes labelled facts with a plain
  // sentence. "Снято в Ванкувере" has no label, so it must end up in the description.
  texts.announce = Announce{"\nПервый абзац.\nВ главной роли Ричард Дин Андерсон",
                            "Страна: США, Канада\nГод: 2001\nЖанр: фантастика\nРежиссёр: "
                            "Мартин Вуд\nПремьера\nСнято в Ванкувере",
                            "/img/announce/1001.jpg", "8.4", "(312 голосов)"};
  texts.announceUrl = "http://op.test/tv/announce/1001.xl";
  // The first note contradicts the description's S05E12 and must lose. In the second, "|" parts
  // the pieces: the title and "Первый абзац." are already known and are dropped, leaving "Второй
  // абзац." as new text. The third is the sole source of the age mark.
  texts.siteNotes = {"Сезон 9, серия 9", "Звёздные врата: SG-1| Первый абзац.| Второй абзац.",
                     "16+"};
  const GuideProgramme p = DescribeProgramme(texts);
  EXPECT_EQ(p.title, "Звёздные врата: SG-1");
  // Texts follow the order of their sources, announce body, announce list, site notes, one to a
  // line, with the facts and repeats gone.
  EXPECT_EQ(p.desc, "Первый абзац.\nСнято в Ванкувере\nВторой абзац.");
  EXPECT_EQ(List(p.credits.directors), "Мартин Вуд");
  EXPECT_EQ(List(p.credits.actors), "Ричард Дин Андерсон");
  EXPECT_EQ(p.year, "2001");
  // The announce's genre comes before the description's "Сериал", which is lowered to match the
  // small first letter of "фантастика".
  EXPECT_EQ(List(p.categories), "фантастика,сериал");
  EXPECT_EQ(List(p.englishCategories), "Science fiction / Fantasy / Horror,Series");
  // The poster's path begins with a slash, so it replaces the whole path of the announce page and
  // keeps its host.
  EXPECT_EQ(p.icon, "http://op.test/img/announce/1001.jpg");
  EXPECT_EQ(p.url, "http://op.test/tv/announce/1001.xl");
  EXPECT_EQ(List(p.countries), "США,Канада");
  EXPECT_EQ(p.episode.Onscreen(), "S05E12");
  EXPECT_TRUE(p.hd);
  EXPECT_TRUE(p.premiere);
  EXPECT_FALSE(p.subtitles);
  EXPECT_EQ(p.ageRating, "16+");
  EXPECT_EQ(p.starRating, "8.4/10");

  // A programme of nothing but a title; its marker gives its categories.
  const GuideProgramme film = DescribeProgramme({"Х/ф «Экипаж»", "", false, {}, "", {}});
  EXPECT_EQ(film.title, "Экипаж");
  EXPECT_EQ(List(film.categories), "Художественный фильм");
  EXPECT_EQ(List(film.englishCategories), "Movie / Drama,Movie");
  EXPECT_EQ(film.desc, "");
  EXPECT_EQ(film.url, "");
}

// A poster's reference is resolved against the announce page as a browser would do it, and the
// result is kept only for http and https; other schemes and an empty reference give no icon. From
// a page in /tv/announce/, "p.jpg" stays in that folder and "../p.jpg" goes up to /tv/. A
// reference that starts with two slashes takes the page's scheme.
TEST(TextRulesTest, APosterIsAnAbsoluteWebAddressOrNone) {
  const struct {
    const char* poster;
    const char* icon;
    // Most rows share this page. The last three give their own, with blanks in it, to show that
    // such an address still serves as a base: "?size=2" keeps the page's path, and its blank comes
    // out as %20.
    const char* page = "http://op.test/tv/announce/1.xl";  // the announce page's address
  } kCases[] = {
      {"/img/p.jpg", "http://op.test/img/p.jpg"},
      {"p.jpg", "http://op.test/tv/announce/p.jpg"},
      {"../p.jpg?size=2", "http://op.test/tv/p.jpg?size=2"},
      {"//cdn.test/p.jpg", "http://cdn.test/p.jpg"},
      {"https://cdn.test/p.jpg", "https://cdn.test/p.jpg"},
      {" /img/p.jpg ", "http://op.test/img/p.jpg"},
      {"javascript:alert(1)", ""},
      {"data:image/png;base64,AAAA", ""},
      {"file:///etc/passwd", ""},
      {"ftp://cdn.test/p.jpg", ""},
      {"", ""},
      // An announce page's address may hold blanks, as the pages link it.
      {"https://cdn.test/p.jpg", "https://cdn.test/p.jpg", "http://op.test/tv/a.xl?day=21. 5"},
      {"p.jpg", "http://op.test/tv/announce/p.jpg", "http://op.test/tv/announce/a b.xl"},
      {"?size=2", "http://op.test/tv/a%20b.xl?size=2", "http://op.test/tv/a b.xl"},
  };
  for (const auto& c : kCases) {
    ProgrammeTexts texts{"T", "", false, Announce{"b", "", c.poster, "", ""}, "", {}};
    // Replaces the empty address given above; without a page, the relative posters would have no
    // base to resolve against.
    texts.announceUrl = c.page;
    EXPECT_EQ(DescribeProgramme(texts).icon, c.icon) << c.poster << " on " << c.page;
  }
}

}  // namespace
}  // namespace tvsched
