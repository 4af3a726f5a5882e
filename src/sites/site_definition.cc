#include "sites/site_definition.h"

#include <cstdio>

#include "html/markup_match.h"
#include "net/site_address.h"

namespace tvsched {

namespace {

bool NamedAsOneOf(const DomNode& node, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (IsElement(node, name)) return true;
  }
  return false;
}

std::string DateFieldText(const AddressPart& part, const DayDate& date) {
  if (part.field == AddressPart::Field::MonthName) return date.monthName;
  const unsigned number = part.field == AddressPart::Field::Day     ? date.day
                          : part.field == AddressPart::Field::Month ? date.month
                                                                    : date.year;
  const char* format = part.form == AddressPart::Form::ZeroPadded    ? "%02u"
                       : part.form == AddressPart::Form::BlankPadded ? "%2u"
                                                                     : "%u";
  char text[16];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

}  // namespace

bool StartsWithClockTime(const std::string& text) {
  unsigned hours = 0;
  unsigned minutes = 0;
  return std::sscanf(text.c_str(), "%2u:%2u", &hours, &minutes) == 2;
}

bool NodeMatch::Matches(const DomNode& node) const {
  switch (kind) {
    case Kind::Text:
      return IsText(node);
    case Kind::ClockText:
      return IsText(node) && StartsWithClockTime(NodeValue(node));
    case Kind::AnyElement:
      if (IsText(node)) return false;
      break;
    case Kind::Element:
      if (!NamedAsOneOf(node, names)) return false;
      break;
  }
  for (const auto& [name, value] : attributes) {
    if (!AttributeIs(node, name, value)) return false;
  }
  return true;
}

std::string DayPageAddress(const SiteDefinition& site, const std::string& base,
                           const DayDate& date) {
  std::string address = base;
  for (const AddressPart& part : site.day.address) {
    address += part.field == AddressPart::Field::None ? part.text : DateFieldText(part, date);
  }
  return address;
}

std::optional<std::string> TelecastPageAddress(const TelecastPage& page, const std::string& base,
                                               const std::string& link) {
  if (page.links == TelecastPage::Links::Path) return SiteAddress(base, link);
  if (link.compare(0, base.size(), base) != 0) return std::nullopt;
  if (link.size() > base.size() && link[base.size()] != '/' && link[base.size()] != '?') {
    return std::nullopt;  // "http://site.test.other.host/"
  }
  return link;
}

SiteItem ItemOf(const SiteDefinition& site, const std::vector<std::string>& fields) {
  SiteItem item{fields[kTimeField], fields[kTitleField], {}};
  for (const std::vector<std::size_t>& note : site.notes) {
    for (const std::size_t field : note) {
      if (fields[field].empty()) continue;
      item.notes.push_back(fields[field]);
      break;
    }
  }
  return item;
}

}  // namespace tvsched
