#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "html/page_visitor.h"
#include "records/day_date.h"
#include "records/records.h"
#include "sites/site_day.h"

namespace tvsched {

// The Hallmark site (Crown Media): a listing page per day, a page per telecast.
struct HallmarkFamily : LinksOnTheSite {
  struct Telecast {
    std::string link;  // the href of an A between the title block and the title, as reported
    std::string time;
    std::string title;
    std::string description;  // the text right after the title
    std::string pageText;     // the texts of the telecast's own page
  };

  // Reads the "listing2" cells of a day listing. Inside a cell, a "listings_time" DIV marks the
  // time text that opens a record, and an "h1" DIV marks the title, whose next text is the
  // description.
  class DayVisitor final : public DayPageVisitor<Telecast> {
   public:
    using DayPageVisitor::DayPageVisitor;
    bool Enter(const DomNode& node, std::int32_t depth) override;
  };

  // Reads a telecast page: every text inside the "copy_area" DIV, with "| " before a text that
  // follows a DIV, BR, TABLE or SPAN.
  class TelecastVisitor final : public TelecastPageVisitor {
   public:
    using TelecastPageVisitor::TelecastPageVisitor;
    bool Enter(const DomNode& node, std::int32_t depth) override;

   private:
    bool separatorPending_ = false;
  };

  static std::string DayAddress(const std::string& base, const DayDate& date);
  static SiteItem Item(const Telecast& telecast);
  static constexpr Landmark kListing{"TABLE", "class", "listings"};
  static constexpr std::string_view kRow = "TD";
  static constexpr Landmark kTelecastText{"DIV", "id", "copy_area"};
  static constexpr const char* kName = "hallmark";
  static constexpr SiteItemForm kForm = SiteItemForm::TitleAndNotes;
};

// " 5-March-2010": day (blank-padded), English month name, year.
std::string HallmarkDateText(const DayDate& date);

}  // namespace tvsched
