#include "guide/text_rules.h"

#include <algorithm>
#include <cstdio>

#include "guide/genres.h"
#include "guide/russian_text.h"
#include "util/trim.h"
#include "util/whole_number.h"

namespace tvsched {

namespace {

using Text = std::u32string;
using View = std::u32string_view;

constexpr char32_t kOpenQuote = 0xAB;   // «
constexpr char32_t kCloseQuote = 0xBB;  // »

Text Fold(View text) {
  Text folded(text);
  for (char32_t& c : folded) c = FoldedChar(c);
  return folded;
}

// A pattern written in UTF-8, as the texts are compared: folded.
Text Pattern(std::string_view utf8) { return Fold(Decoded(utf8)); }

View Trim(View text) { return Trimmed(text, U" "); }

bool IsStop(char32_t c) { return c == '.' || c == '!' || c == '?' || c == 0x2026; }

// Without the full stop, exclamation or question mark that ends it.
View WithoutStop(View text) {
  text = Trim(text);
  while (!text.empty() && IsStop(text.back())) text.remove_suffix(1);
  return Trim(text);
}

std::vector<View> Split(View text, char32_t separator) {
  std::vector<View> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(Trim(text.substr(start, end == View::npos ? View::npos : end - start)));
    if (end == View::npos) return parts;
    start = end + 1;
  }
}

std::vector<View> Words(View text) {
  std::vector<View> words;
  for (View word : Split(text, ' ')) {
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

// Sentences end at a full stop, an exclamation or question mark or an ellipsis before a blank,
// but not at the full stop of an initial ("Э. Рязанов", "т. д.").
std::vector<View> Sentences(View line) {
  std::vector<View> sentences;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!IsStop(line[i]) || (i + 1 < line.size() && line[i + 1] != ' ')) continue;
    const bool initial =
        line[i] == '.' && i >= 1 && IsLetter(line[i - 1]) && (i == 1 || !IsLetter(line[i - 2]));
    if (initial) continue;
    sentences.push_back(Trim(line.substr(start, i + 1 - start)));
    start = i + 1;
  }
  sentences.push_back(Trim(line.substr(std::min(start, line.size()))));
  std::erase_if(sentences, [](View sentence) { return sentence.empty(); });
  return sentences;
}

// A whole number of up to `digits` digits, from 1 on.
std::optional<int> Number(View text, std::size_t digits = 4) {
  if (text.size() > digits) return std::nullopt;
  const std::optional<std::int64_t> value = WholeNumber(Encoded(text), 1, 9999);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

// "5-й", "12-я", "3-ый", "5": a number with or without its ending.
std::optional<int> Ordinal(View word) {
  const std::size_t dash = word.find('-');
  if (dash == View::npos) return Number(word);
  const View ending = word.substr(dash + 1);
  if (ending.empty() || ending.size() > 3 || !std::all_of(ending.begin(), ending.end(), IsLetter))
    return std::nullopt;
  return Number(word.substr(0, dash));
}

// "16+", "(16+)", "[16+]": the age marks of Russian television.
std::optional<std::string> AgeMark(View word) {
  if (word.size() >= 2 && ((word.front() == '(' && word.back() == ')') ||
                           (word.front() == '[' && word.back() == ']'))) {
    word = word.substr(1, word.size() - 2);
  }
  if (word.size() < 2 || word.back() != '+') return std::nullopt;
  const View digits = word.substr(0, word.size() - 1);
  if (digits == U"0") return "0+";
  const std::optional<int> age = Number(digits, 2);
  if (!age || (*age != 6 && *age != 12 && *age != 16 && *age != 18)) return std::nullopt;
  return std::to_string(*age) + "+";
}

// A word of a person's name: a capital, then letters, hyphens and apostrophes, or an initial.
bool NameWord(View word) {
  if (word.empty() || !IsUpperLetter(word.front())) return false;
  if (word.size() == 2 && word[1] == '.') return true;
  return std::all_of(word.begin() + 1, word.end(), [](char32_t c) {
    return IsLetter(c) || c == '-' || c == '\'' || c == 0x2019;
  });
}

// The names of a credit: "Майкл Лэндон, Мелисса Гилберт и Карен Грассл." `whole` is false when
// something that is no name follows them; the names before it are still given.
std::vector<std::string> Names(View text, bool& whole) {
  constexpr std::size_t kLongestName = 4;  // words
  whole = true;
  std::vector<std::string> names;
  Text name;
  std::size_t words = 0;
  const auto close = [&] {
    if (words > 0) names.push_back(Encoded(name));
    name.clear();
    words = 0;
  };
  for (View word : Words(text)) {
    if (Fold(word) == U"\u0438") {  // "и"
      if (words == 0) {
        whole = false;
        break;
      }
      close();
      continue;
    }
    const bool ends = word.back() == ',';
    if (ends) word.remove_suffix(1);
    if (word.size() > 2 && word.back() == '.') word.remove_suffix(1);
    if (!NameWord(word) || words == kLongestName) {
      whole = false;
      break;
    }
    if (words > 0) name += ' ';
    name += word;
    ++words;
    if (ends) close();
  }
  close();
  if (names.empty()) whole = false;
  return names;
}

void AddName(std::vector<std::string>& names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

// The labels that open a sentence of facts.
enum class Label { Director, Actor, Writer, Presenter, Year, Genre, Country };

struct LabelName {
  std::string_view text;
  Label label;
};

constexpr LabelName kLabels[] = {
    {"режиссер", Label::Director},
    {"режиссеры", Label::Director},
    {"режиссер-постановщик", Label::Director},
    {"в ролях", Label::Actor},
    {"в главной роли", Label::Actor},
    {"в главных ролях", Label::Actor},
    {"сценарий", Label::Writer},
    {"автор сценария", Label::Writer},
    {"авторы сценария", Label::Writer},
    {"сценарист", Label::Writer},
    {"ведущий", Label::Presenter},
    {"ведущая", Label::Presenter},
    {"ведущие", Label::Presenter},
    {"год", Label::Year},
    {"жанр", Label::Genre},
    {"страна", Label::Country},
};

std::vector<std::string>& Role(Credits& credits, Label label) {
  switch (label) {
    case Label::Director:
      return credits.directors;
    case Label::Actor:
      return credits.actors;
    case Label::Writer:
      return credits.writers;
    default:
      return credits.presenters;
  }
}

// A country as the texts name one: up to three words, each a capital and then letters or hyphens
// ("США", "Новая Зеландия").
bool IsCountry(View part) {
  const std::vector<View> words = Words(part);
  return !words.empty() && words.size() <= 3 && std::all_of(words.begin(), words.end(), [](View w) {
    return IsUpperLetter(w.front()) &&
           std::all_of(w.begin(), w.end(), [](char32_t c) { return IsLetter(c) || c == '-'; });
  });
}

// A sentence that opens with a label. False when the sentence has none; `whole` tells whether
// the sentence said nothing but the label's facts.
bool ReadLabelled(View sentence, TextFacts& facts, bool& whole) {
  static const std::vector<std::pair<Text, Label>> labels = [] {
    std::vector<std::pair<Text, Label>> patterns;
    for (const LabelName& entry : kLabels) patterns.emplace_back(Pattern(entry.text), entry.label);
    return patterns;
  }();
  const Text folded = Fold(sentence);
  for (const auto& [label, kind] : labels) {
    if (!folded.starts_with(label) || folded.size() <= label.size()) continue;
    const char32_t after = folded[label.size()];
    const bool credit = kind <= Label::Presenter;
    if (after != ':' && !(credit && after == ' ')) continue;
    View rest = sentence.substr(label.size());
    if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
    rest = Trim(rest);
    whole = true;
    switch (kind) {
      case Label::Year: {
        const View year = WithoutStop(rest);
        whole = year.size() == 4 && Number(year).has_value();
        if (whole && facts.year.empty()) facts.year = Encoded(year);
        break;
      }
      // A part that is no genre or country (a number, a piece of a text that was cut) is not
      // taken, and the sentence stays in the description.
      case Label::Genre:
        for (View genre : Split(WithoutStop(rest), ',')) {
          if (std::none_of(genre.begin(), genre.end(), IsLetter)) {
            whole = whole && genre.empty();
            continue;
          }
          facts.AddCategory(Encoded(genre));
        }
        break;
      case Label::Country:
        for (View country : Split(WithoutStop(rest), ',')) {
          if (!IsCountry(country)) {
            whole = whole && country.empty();
            continue;
          }
          AddName(facts.countries, Encoded(country));
        }
        break;
      default:
        for (std::string& name : Names(rest, whole)) {
          AddName(Role(facts.credits, kind), std::move(name));
        }
    }
    return true;
  }
  return false;
}

// One comma-separated part of a sentence of facts.
struct Part {
  enum Kind { Genre, Season, Episode, SubTitle, Premiere, Subtitles, Age, Year, Country, Other };
  Kind kind = Other;
  int number = 0;
  std::string text;
};

bool IsQuoted(View text) {
  if (text.size() < 3) return false;
  const bool guillemets = text.front() == kOpenQuote && text.back() == kCloseQuote;
  const bool quotes = text.front() == '"' && text.back() == '"';
  if (!guillemets && !quotes) return false;
  const View inner = text.substr(1, text.size() - 2);
  return inner.find_first_of(quotes ? View(U"\"") : View(U"\u00AB\u00BB")) == View::npos;
}

Part ReadPart(View part) {
  part = WithoutStop(part);
  const Text folded = Fold(part);
  const std::vector<View> words = Words(folded);
  if (FindGenre(Encoded(part))) return {Part::Genre, 0, Encoded(part)};
  static const Text kSeason = Pattern("сезон");
  static const Text kEpisode = Pattern("серия");
  static const Text kEpisodeToo = Pattern("эпизод");
  static const Text kIssue = Pattern("выпуск");
  const auto isEpisode = [&](View word) {
    return word == kEpisode || word == kEpisodeToo || word == kIssue;
  };
  if (words.size() == 2) {
    if (const auto n = Ordinal(words[0]); n && words[1] == kSeason) return {Part::Season, *n, ""};
    if (const auto n = Number(words[1]); n && words[0] == kSeason) return {Part::Season, *n, ""};
    if (const auto n = Ordinal(words[0]); n && isEpisode(words[1])) return {Part::Episode, *n, ""};
    if (const auto n = Number(words[1]); n && isEpisode(words[0])) return {Part::Episode, *n, ""};
  }
  for (const Text& word : {kEpisode, kEpisodeToo}) {
    if (folded.starts_with(word + U" ")) {
      const View title = Trim(part.substr(word.size()));
      if (IsQuoted(title))
        return {Part::SubTitle, 0, Encoded(Trim(title.substr(1, title.size() - 2)))};
    }
  }
  static const Text kPremieres[] = {Pattern("премьера"), Pattern("премьера сезона"),
                                    Pattern("премьера сериала"), Pattern("премьера фильма"),
                                    Pattern("(премьера)")};
  if (std::find(std::begin(kPremieres), std::end(kPremieres), folded) != std::end(kPremieres))
    return {Part::Premiere, 0, ""};
  static const Text kSubtitles = Pattern("с субтитрами");
  if (folded == kSubtitles || folded == U"(" + kSubtitles + U")") return {Part::Subtitles, 0, ""};
  if (auto age = AgeMark(part)) return {Part::Age, 0, std::move(*age)};
  if (const auto year = Number(part); year && part.size() == 4 && *year >= 1900 && *year < 2100)
    return {Part::Year, *year, Encoded(part)};
  if (IsCountry(part)) return {Part::Country, 0, Encoded(part)};
  return {};
}

// A sentence of comma-separated facts; false, with nothing taken, when a part says anything
// else. Countries count only before a year ("США, Канада, 2001").
bool ReadParts(View sentence, TextFacts& facts) {
  std::vector<Part> parts;
  for (View text : Split(sentence, ',')) parts.push_back(ReadPart(text));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].kind == Part::Other) return false;
    if (parts[i].kind != Part::Country) continue;
    std::size_t next = i;
    while (next < parts.size() && parts[next].kind == Part::Country) ++next;
    if (next == parts.size() || parts[next].kind != Part::Year) return false;
  }
  std::vector<std::string> countries;
  for (Part& part : parts) {
    switch (part.kind) {
      case Part::Genre:
        facts.AddCategory(part.text);
        break;
      case Part::Season:
        if (!facts.episode.season) facts.episode.season = part.number;
        break;
      case Part::Episode:
        if (!facts.episode.episode) facts.episode.episode = part.number;
        break;
      case Part::SubTitle:
        if (facts.subTitle.empty()) facts.subTitle = std::move(part.text);
        break;
      case Part::Premiere:
        facts.premiere = true;
        break;
      case Part::Subtitles:
        facts.subtitles = true;
        break;
      case Part::Age:
        if (facts.age.empty()) facts.age = std::move(part.text);
        break;
      case Part::Country:
        countries.push_back(std::move(part.text));
        break;
      case Part::Year:
        if (facts.year.empty()) facts.year = std::move(part.text);
        if (facts.countries.empty()) facts.countries = std::move(countries);
        countries.clear();
        break;
      case Part::Other:
        break;
    }
  }
  return true;
}

// The episode that Russian listings write after a title's name and a full stop: "1 с.",
// "1-я серия", "Серия 5", "2-й сезон, 5-я серия", and two at once, "25-я и 26-я серии". The
// length of the name before it, or none when the title ends otherwise.
std::optional<std::size_t> ReadTitleEpisode(View title, TitleParts& parts) {
  const std::size_t stop = title.rfind(U". ");
  if (stop == View::npos || stop == 0) return std::nullopt;
  const View tail = Trim(title.substr(stop + 2));
  const Text folded = Fold(tail);
  const std::vector<View> words = Words(folded);
  static const Text kShort = Pattern("с.");
  static const Text kAnd = Pattern("и");
  static const Text kEpisodes = Pattern("серии");
  if (words.size() == 2 && words[1] == kShort) {
    const std::optional<int> number = Number(words[0]);
    if (!number) return std::nullopt;
    parts.episode.episode = *number;
    return stop;
  }
  if (words.size() == 4 && words[1] == kAnd && WithoutStop(words[3]) == kEpisodes) {
    const std::optional<int> first = Ordinal(words[0]);
    if (!first || !Ordinal(words[2])) return std::nullopt;
    parts.episode.episode = *first;
    parts.episodes = Encoded(WithoutStop(tail));
    return stop;
  }
  EpisodeNumber episode;
  for (View text : Split(tail, ',')) {
    const Part part = ReadPart(text);
    if (part.kind == Part::Season && !episode.season) {
      episode.season = part.number;
    } else if (part.kind == Part::Episode && !episode.episode) {
      episode.episode = part.number;
    } else {
      return std::nullopt;
    }
  }
  parts.episode = episode;
  return stop;
}

}  // namespace

std::string EpisodeNumber::XmltvNs() const {
  return (season ? std::to_string(*season - 1) : "") + "." +
         (episode ? std::to_string(*episode - 1) : "") + ".";
}

std::string EpisodeNumber::Onscreen() const {
  char text[32] = "";
  if (season && episode) {
    std::snprintf(text, sizeof text, "S%02dE%02d", *season % 10000, *episode % 10000);
  } else if (season) {
    std::snprintf(text, sizeof text, "S%02d", *season % 10000);
  } else if (episode) {
    std::snprintf(text, sizeof text, "E%02d", *episode % 10000);
  }
  return text;
}

void TextFacts::AddCategory(std::string_view category) {
  const Text text(WithoutStop(Decoded(OneLineText(category))));
  if (text.empty()) return;
  const std::string name = Encoded(text);
  const std::string folded = Folded(name);
  const Genre* genre = FindGenre(name);
  for (const std::string& present : categories) {
    if (Folded(present) == folded) return;
    const Genre* other = FindGenre(present);
    if (genre && genre->etsi.empty() && other && other->kind == genre->kind) return;
  }
  categories.push_back(name);
}

TitleParts ReadTitle(std::string_view title) {
  TitleParts parts;
  Text text = Decoded(OneLineText(title));
  static const Text kSubtitles = Pattern(" (с субтитрами)");
  // The marks at the end, in any order: an age, "(с субтитрами)".
  bool marked = false;
  for (bool found = true; found; marked = marked || found) {
    found = false;
    const std::size_t space = text.rfind(' ');
    if (space != Text::npos) {
      if (auto age = AgeMark(View(text).substr(space + 1))) {
        if (parts.age.empty()) parts.age = std::move(*age);
        text = Text(Trim(View(text).substr(0, space)));
        found = true;
        continue;
      }
    }
    if (text.size() >= kSubtitles.size() &&
        Fold(View(text).substr(text.size() - kSubtitles.size())) == kSubtitles) {
      parts.subtitles = true;
      text = Text(Trim(View(text).substr(0, text.size() - kSubtitles.size())));
      found = true;
    }
  }
  if (const std::optional<std::size_t> name = ReadTitleEpisode(text, parts)) {
    text = Text(Trim(View(text).substr(0, *name)));
  } else if (marked && text.size() > 1 && text.back() == '.' && text[text.size() - 2] != '.') {
    // The full stop of "Время покажет. (16+)" ended the title before its mark, not the name.
    text.pop_back();
  }
  // A marker as the first word: "Х/ф Помпеи". An abbreviation marks any name; a word only a
  // quoted one ("Фильм «Помпеи»" is written as "Х/ф «Помпеи»" is; "Фильм" before other words is
  // a name).
  if (const std::size_t space = text.find(' '); space != Text::npos && space + 1 < text.size()) {
    const View word = View(text).substr(0, space);
    const View name = Trim(View(text).substr(space + 1));
    std::string marker = Encoded(word);
    if (!MarkerCategory(marker).empty() && (word.find(U'/') != View::npos || IsQuoted(name))) {
      parts.marker = std::move(marker);
      text = Text(name);
    }
  }
  if (IsQuoted(text)) text = Text(Trim(View(text).substr(1, text.size() - 2)));
  parts.name = Encoded(text);
  if (parts.name.empty()) parts.name = OneLineText(title);
  return parts;
}

std::string ReadLine(std::string_view line, TextFacts& facts) {
  const Text text = Decoded(OneLineText(line));
  Text kept;
  for (View sentence : Sentences(text)) {
    bool whole = false;
    const bool read =
        ReadLabelled(sentence, facts, whole) ? whole : ReadParts(WithoutStop(sentence), facts);
    if (read) continue;
    if (!kept.empty()) kept += ' ';
    kept += sentence;
  }
  return Encoded(kept);
}

}  // namespace tvsched
