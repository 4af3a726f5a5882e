#include "guide/xmltv_writer.h"

#include <libxml/xmlwriter.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "text/utf8.h"

namespace tvsched {

namespace {

struct BufferFree {
  void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
struct WriterFree {
  void operator()(xmlTextWriter* writer) const { xmlFreeTextWriter(writer); }
};

const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool AllowedInXml(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// libxml2's text writer over a memory buffer; it escapes what needs escaping.
class XmlOut {
 public:
  XmlOut() : buffer_(xmlBufferCreate()), writer_(xmlNewTextWriterMemory(buffer_.get(), 0)) {
    if (!buffer_ || !writer_) throw std::bad_alloc();
    xmlTextWriterSetIndent(writer_.get(), 1);
    xmlTextWriterSetIndentString(writer_.get(), Xml("  "));
  }

  void Start(const char* name) { Check(xmlTextWriterStartElement(writer_.get(), Xml(name))); }
  void End() { Check(xmlTextWriterEndElement(writer_.get())); }
  void Attribute(const char* name, std::string_view value) {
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
        case '\r':
          escaped += "&#13;";
          break;
        default:
          if (AllowedInXml(c)) escaped.append(bytes);
      }
    });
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

  std::string Finish() {
    Check(xmlTextWriterEndDocument(writer_.get()));
    xmlTextWriterFlush(writer_.get());
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_.get())),
                       static_cast<std::size_t>(xmlBufferLength(buffer_.get())));
  }

  static void Check(int result) {
    if (result < 0) throw std::runtime_error("the XMLTV document could not be written");
  }

 private:
  std::unique_ptr<xmlBuffer, BufferFree> buffer_;
  std::unique_ptr<xmlTextWriter, WriterFree> writer_;
};

void WriteCredits(XmlOut& out, const GuideProgramme& programme) {
  out.Start("credits");
  const std::pair<const char*, const std::vector<std::string>*> roles[] = {
      {"director", &programme.credits.directors},
      {"actor", &programme.credits.actors},
      {"writer", &programme.credits.writers},
      {"presenter", &programme.credits.presenters}};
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
  out.Text("title", programme.title);
  if (!programme.subTitle.empty()) out.Text("sub-title", programme.subTitle);
  if (!programme.desc.empty()) out.Text("desc", programme.desc);
  if (!programme.credits.empty()) WriteCredits(out, programme);
  if (!programme.year.empty()) out.Text("date", programme.year, false);
  for (const std::string& category : programme.categories) {
    if (categories.russian) out.Text("category", category);
  }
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

std::string XmlCharacters(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  ForEachCharacter(text, [&](char32_t c, std::string_view bytes) {
    if (AllowedInXml(c)) clean.append(bytes);
  });
  return clean;
}

std::string XmltvDocument(const Guide& guide, const XmltvSource& source,
                          XmltvCategories categories) {
  XmlOut out;
  XmlOut::Check(xmlTextWriterStartDocument(out.get(), "1.0", "UTF-8", nullptr));
  XmlOut::Check(xmlTextWriterWriteRaw(out.get(), Xml("<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n")));
  out.Start("tv");
  out.Attribute("source-info-url", source.sourceUrl);
  out.Attribute("source-info-name", source.sourceName);
  out.Attribute("generator-info-name", source.generator);
  for (const GuideChannel& channel : guide.channels) {
    out.Start("channel");
    out.Attribute("id", channel.xmltvId);
    out.Text("display-name", channel.name);
    out.End();
  }
  for (const GuideChannel& channel : guide.channels) {
    for (const GuideProgramme& programme : channel.programmes) {
      out.Start("programme");
      out.Attribute("start", XmltvTime(programme.start));
      if (programme.stop) out.Attribute("stop", XmltvTime(*programme.stop));
      out.Attribute("channel", channel.xmltvId);
      WriteProgramme(out, programme, categories);
      out.End();
    }
  }
  out.End();
  return out.Finish();
}

}  // namespace tvsched
