#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "html/page_visitor.h"
#include "records/day_date.h"
#include "records/records.h"
#include "sites/site_day.h"

namespace tvsched {

// The First Channel site: a plain schedule page per day, whose telecasts are texts starting with
// their time, each followed by a link to a short page of the telecast.
struct FirstChFamily {
  // There is no title of its own: the time text holds whatever follows the time.
  struct Telecast {
    std::string link;      // the href of the A right after the time text, as reported
    std::string time;      // the whole text that starts with the time
    std::string pageText;  // the texts of the telecast's own page
  };

  // Reads a day page: a text that starts with "H:MM" opens a record, and the node right after it
  // gives the record its link when it is an A.
  class DayVisitor final : public DayPageVisitor<Telecast> {
   public:
    using DayPageVisitor::DayPageVisitor;
    bool Enter(const DomNode& node, std::int32_t depth) override;

   private:
    bool awaitingLink_ = false;
  };

  // Reads a telecast page: every text before the first P, with "| " before a text that follows a
  // BR.
  class TelecastVisitor final : public TelecastPageVisitor {
   public:
    using TelecastPageVisitor::TelecastPageVisitor;
    bool Enter(const DomNode& node, std::int32_t depth) override;

   private:
    bool separatorPending_ = false;
  };

  static std::string DayAddress(const std::string& base, const DayDate& date);
  // The site links its telecast pages with whole addresses.
  static std::optional<std::string> PageAddress(const std::string& base, const std::string& link);
  static SiteItem Item(const Telecast& telecast);
  // The day page is plain text and links: a telecast's time line is all it always holds.
  static constexpr Landmark kListing{};
  static constexpr std::string_view kRow = {};
  // Its text ends at the first P, which every telecast page has (its links to the site).
  static constexpr Landmark kTelecastText{"P"};
  static constexpr const char* kName = "firstch";
  static constexpr SiteItemForm kForm = SiteItemForm::TimeAndText;
};

// "5. 3.2010": day, month (blank-padded), year.
std::string FirstChDateText(const DayDate& date);

}  // namespace tvsched
