/*
 * Turns a guide into an XMLTV document that goes through libxml2's text writer to a byte sink.
 * WriteXmltv opens the root, writes the channels, then fetches one programme at a time and passes
 * it to helpers that write its child elements in a fixed order. They all write through XmlOut,
 * which owns the writer, checks its results and drops characters that XML forbids. A refusal by
 * the sink is remembered there, ends the programme loops early and comes back as false, while a
 * libxml2 failure throws.
 */
#include "guide/xmltv_writer.h"

#include <libxml/xmlwriter.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "text/utf8.h"

namespace tvsched {

namespace {

// Freeing the writer closes its output buffer as well, so one owner covers both.
struct WriterFree {
  void operator()(xmlTextWriter* writer) const { xmlFreeTextWriter(writer); }
};

const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// The gaps between the ranges leave out the control characters other than tab, LF and CR, the
// surrogates 0xD800 to 0xDFFF, and 0xFFFE and 0xFFFF. Zero is refused too, so filtered text can be
// passed to libxml2 as a C string without being cut short.
bool AllowedInXml(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// libxml2's text writer, whose output goes to a sink as it is made.
class XmlOut {
 public:
  // libxml2 keeps `this` as the context for Put, so the object must stay at its address, and the
  // sink is held by reference and must outlive it.
  explicit XmlOut(const ByteSink& sink) : sink_(sink) {
    xmlOutputBuffer* output = xmlOutputBufferCreateIO(&XmlOut::Put, nullptr, this, nullptr);
    if (!output) throw std::bad_alloc();
    writer_.reset(xmlNewTextWriter(output));  // which owns the output from now on
    if (!writer_) {
      xmlOutputBufferClose(output);
      throw std::bad_alloc();
    }
    xmlTextWriterSetIndent(writer_.get(), 1);
    xmlTextWriterSetIndentString(writer_.get(), Xml("  "));
  }
  XmlOut(const XmlOut&) = delete;
  XmlOut& operator=(const XmlOut&) = delete;

  void Start(const char* name) { Check(xmlTextWriterStartElement(writer_.get(), Xml(name))); }
  void End() { Check(xmlTextWriterEndElement(writer_.get())); }
  void Attribute(const char* name, std::string_view value) {
    // Only the forbidden characters are removed here; xmlTextWriterWriteAttribute does the
    // escaping itself.
    const std::string text = XmlCharacters(value);
    Check(xmlTextWriterWriteAttribute(writer_.get(), Xml(name), Xml(text.c_str())));
  }
  // Text in an element: "&", "<", ">" and CR escaped as libxml2 escapes them, and '"' as it is
  // (some of TV software's parsers show "&quot;" as it stands).
  void String(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    ForEachCharacter(text, [&](char32_t c, std::string_view bytes) {
      switch (c) {
        case '&':
          escaped += "&amp;";
          break;
        case '<':
          escaped += "&lt;";
          break;
        case '>':
          escaped += "&gt;";
          break;
        // An XML parser reads a bare CR as a line feed, so only a character reference keeps it.
        case '\r':
          escaped += "&#13;";
          break;
        default:
          if (AllowedInXml(c)) escaped.append(bytes);
      }
    });
    // Written raw because the text is already escaped: a second pass would turn "&amp;" into
    // "&amp;amp;".
    Check(xmlTextWriterWriteRaw(writer_.get(), Xml(escaped.c_str())));
  }
  // <NAME lang="ru">TEXT</NAME>
  void Text(const char* name, std::string_view text, bool russian = true) {
    Start(name);
    if (russian) Attribute("lang", "ru");
    String(text);
    End();
  }

  xmlTextWriter* get() { return writer_.get(); }

  // Whether the sink refused a piece: what is written from then on goes nowhere.
  bool refused() const { return refused_; }

  // False when the sink refused a piece.
  bool Finish() {
    // Ending the document closes the elements still open, and the flush hands the buffered bytes
    // to Put, so refused_ is final only after both.
    Check(xmlTextWriterEndDocument(writer_.get()));
    Check(xmlTextWriterFlush(writer_.get()));
    return !refused_;
  }

  // The writer's functions return a count of bytes, which may be 0 because of buffering, or -1 on
  // error.
  static void Check(int result) {
    if (result < 0) throw std::runtime_error("the XMLTV document could not be written");
  }

 private:
  // Takes libxml2's output. What the sink refuses is told by Finish, not to libxml2, which would
  // say so on stderr.
  static int Put(void* context, const char* bytes, int length) {
    auto* out = static_cast<XmlOut*>(context);
    // After the first refusal the sink is not called again, so it never gets a later piece with a
    // gap before it.
    if (!out->refused_) {
      out->refused_ = !out->sink_(std::string_view(bytes, static_cast<std::size_t>(length)));
    }
    return length;
  }

  const ByteSink& sink_;
  bool refused_ = false;
  // Declared last and so destroyed first: closing the output may still call Put, which uses the
  // two members above.
  std::unique_ptr<xmlTextWriter, WriterFree> writer_;
};

void WriteCredits(XmlOut& out, const GuideProgramme& programme) {
  out.Start("credits");
  const std::pair<const char*, const std::vector<std::string>*> roles[] = {
      {"director", &programme.credits.directors},
      {"actor", &programme.credits.actors},
      {"writer", &programme.credits.writers},
      {"presenter", &programme.credits.presenters}};
  // The table's order is the order of the elements, which xmltv.dtd fixes; a role without names
  // writes nothing.
  for (const auto& [role, names] : roles) {
    for (const std::string& name : *names) out.Text(role, name, false);
  }
  out.End();
}

// An element without content and with one attribute (or none, when `attribute` is null).
void WriteMark(XmlOut& out, const char* name, const char* attribute, const std::string& value) {
  out.Start(name);
  if (attribute) out.Attribute(attribute, value);
  out.End();
}

// The elements from <title> to <country>, in the order of xmltv.dtd.
void WriteDescription(XmlOut& out, const GuideProgramme& programme, XmltvCategories categories) {
  // Written even when empty, since the DTD asks for at least one title; the optional elements
  // below are left out when they have no content.
  out.Text("title", programme.title);
  if (!programme.subTitle.empty()) out.Text("sub-title", programme.subTitle);
  if (!programme.desc.empty()) out.Text("desc", programme.desc);
  if (!programme.credits.empty()) WriteCredits(out, programme);
  if (!programme.year.empty()) out.Text("date", programme.year, false);
  for (const std::string& category : programme.categories) {
    if (categories.russian) out.Text("category", category);
  }
  // Text can write only the Russian language mark or none, so the English element is put together
  // by hand.
  for (const std::string& category : programme.englishCategories) {
    if (!categories.english) continue;
    out.Start("category");
    out.Attribute("lang", "en");
    out.String(category);
    out.End();
  }
  if (!programme.icon.empty()) WriteMark(out, "icon", "src", programme.icon);
  if (!programme.url.empty()) out.Text("url", programme.url, false);
  for (const std::string& country : programme.countries) out.Text("country", country);
}

// The elements from <episode-num> to <star-rating>, in the order of xmltv.dtd.
void WriteMarks(XmlOut& out, const GuideProgramme& programme) {
  if (!programme.episode.empty()) {
    // One episode is given in both systems: season 5, episode 12 becomes "4.11." and then
    // "S05E12".
    for (const auto& [system, number] : {std::pair{"xmltv_ns", programme.episode.XmltvNs()},
                                         std::pair{"onscreen", programme.episode.Onscreen()}}) {
      out.Start("episode-num");
      out.Attribute("system", system);
      out.String(number);
      out.End();
    }
  }
  if (programme.hd) {
    out.Start("video");
    out.Text("quality", "HDTV", false);
    out.End();
  }
  if (programme.premiere) WriteMark(out, "premiere", nullptr, "");
  if (programme.subtitles) WriteMark(out, "subtitles", "type", "onscreen");
  if (!programme.ageRating.empty()) {
    out.Start("rating");
    out.Attribute("system", "RU");
    out.Text("value", programme.ageRating, false);
    out.End();
  }
  if (!programme.starRating.empty()) {
    out.Start("star-rating");
    out.Text("value", programme.starRating, false);
    out.End();
  }
}

void WriteProgramme(XmlOut& out, const GuideProgramme& programme, XmltvCategories categories) {
  WriteDescription(out, programme, categories);
  WriteMarks(out, programme);
}

}  // namespace

// XML 1.0 forbids these characters even as character references, so they are dropped, not escaped.
std::string XmlCharacters(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  ForEachCharacter(text, [&](char32_t c, std::string_view bytes) {
    if (AllowedInXml(c)) clean.append(bytes);
  });
  return clean;
}

bool WriteXmltv(const GuideSource& guide, const XmltvSource& source, XmltvCategories categories,
                const ByteSink& sink) {
  XmlOut out(sink);
  out.Check(xmlTextWriterStartDocument(out.get(), "1.0", "UTF-8", nullptr));
  out.Check(xmlTextWriterWriteRaw(out.get(), Xml("<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n")));
  out.Start("tv");
  // Attributes can be added only while the start tag is open, so these come before the first
  // channel.
  out.Attribute("source-info-url", source.sourceUrl);
  out.Attribute("source-info-name", source.sourceName);
  out.Attribute("generator-info-name", source.generator);
  for (std::size_t c = 0; c < guide.ChannelCount(); ++c) {
    out.Start("channel");
    out.Attribute("id", guide.Channel(c).xmltvId);
    out.Text("display-name", guide.Channel(c).name);
    out.End();
  }
  for (std::size_t c = 0; c < guide.ChannelCount(); ++c) {
    // A refusal shows only once libxml2 passes buffered output on, so a few programmes may still
    // be written after the sink would have refused. From then on this condition fails for each
    // remaining channel too, and no further programme is fetched.
    for (std::size_t p = 0; p < guide.ProgrammeCount(c) && !out.refused(); ++p) {
      const GuideProgramme programme = guide.Programme(c, p);
      out.Start("programme");
      out.Attribute("start", XmltvTime(programme.start));
      // A programme without a known end gets no stop attribute.
      if (programme.stop) out.Attribute("stop", XmltvTime(*programme.stop));
      out.Attribute("channel", guide.Channel(c).xmltvId);
      WriteProgramme(out, programme, categories);
      out.End();
    }
  }
  // Reached after a refusal as well: the closing calls still run, and Finish then gives false.
  out.End();
  return out.Finish();
}

std::string XmltvDocument(const GuideSource& guide, const XmltvSource& source,
                          XmltvCategories categories) {
  return WholeDocument(
      [&](const ByteSink& sink) { return WriteXmltv(guide, source, categories, sink); });
}

}  // namespace tvsched
