#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "html/page_visitor.h"
#include "records/day_date.h"
#include "records/records.h"
#include "sites/site_day.h"

namespace tvsched {

// The sites of AXN SciFi and SET (Sony Pictures Television International): a listing page per
// day, a page per telecast.
struct SptiFamily : LinksOnTheSite {
  struct Telecast {
    std::string link;  // the title's href, as reported
    std::string time;
    std::string title;
    std::string meta;
    std::string description;
    std::string pageText;  // the recap from the telecast's own page
  };

  // Reads a day listing. Each marker (a "time" cell, a "schedule-title", "program-meta" or
  // "schedule-description" DIV) is good for the very next node only, except that an A keeps the
  // title marker; a time text opens a record, the other texts fill the last record opened.
  class DayVisitor final : public DayPageVisitor<Telecast> {
   public:
    using DayPageVisitor::DayPageVisitor;
    bool Enter(const DomNode& node, std::int32_t depth) override;
  };

  // Reads a telecast page: the first text after the start of the "side-recap" DIV, when only P
  // elements stand between them. Any other element there ends the walk without a text.
  class TelecastVisitor final : public TelecastPageVisitor {
   public:
    using TelecastPageVisitor::TelecastPageVisitor;
    bool Enter(const DomNode& node, std::int32_t depth) override;

   private:
    bool inRecap_ = false;
  };

  static std::string DayAddress(const std::string& base, const DayDate& date);
  static SiteItem Item(const Telecast& telecast);
  static constexpr Landmark kListing{"TABLE", "class", "schedule"};
  static constexpr std::string_view kRow = "TD";
  static constexpr Landmark kTelecastText{"DIV", "class", "side-recap"};
  static constexpr const char* kName = "spti";
  static constexpr SiteItemForm kForm = SiteItemForm::TitleAndNotes;
};

// "03/ 5/2010": month, day (blank-padded), year.
std::string SptiDateText(const DayDate& date);

}  // namespace tvsched
