#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "html/page_visitor.h"
#include "records/day_date.h"
#include "records/records.h"
#include "sites/site_day.h"

namespace tvsched {

// The sites of SyFy Universal and Universal (NBC Universal): a listing page per day, a page per
// telecast.
struct UniversalFamily : LinksOnTheSite {
  struct Telecast {
    std::string link;  // the title's href, as reported
    std::string time;
    std::string title;
    std::string description;
    std::string pageText;  // the opening text of the telecast's own page
  };

  // Reads the "summary-item" rows of a day listing. Inside a row, a "start-time" cell, an H4 and
  // a "description" paragraph each mark the next text; a time text opens a record, the other
  // texts fill the last record opened.
  class DayVisitor final : public DayPageVisitor<Telecast> {
   public:
    using DayPageVisitor::DayPageVisitor;
    bool Enter(const DomNode& node, std::int32_t depth) override;
  };

  // Reads a telecast page: the first text after the first P inside the "inner-container" DIV.
  class TelecastVisitor final : public TelecastPageVisitor {
   public:
    using TelecastPageVisitor::TelecastPageVisitor;
    bool Enter(const DomNode& node, std::int32_t depth) override;

   private:
    bool inParagraph_ = false;
  };

  static std::string DayAddress(const std::string& base, const DayDate& date);
  static SiteItem Item(const Telecast& telecast);
  static constexpr Landmark kListing{"TABLE", "class", "schedule-listing"};
  static constexpr std::string_view kRow = "TD";
  static constexpr Landmark kTelecastText{"DIV", "class", "inner-container"};
  static constexpr const char* kName = "universal";
  static constexpr SiteItemForm kForm = SiteItemForm::TitleAndNotes;
};

// "year/2010/month/ 3/day/5": year, month (blank-padded), day.
std::string UniversalDateText(const DayDate& date);

}  // namespace tvsched
