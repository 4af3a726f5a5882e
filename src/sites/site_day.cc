#include "sites/site_day.h"

#include <new>

#include "app/schedule_writer.h"
#include "page/code_page.h"
#include "page/engine_error.h"

namespace tvsched {

bool SiteReaderOn(const ChannelEntry& entry) {
  return entry.Has(OnSite) && !entry.Has(Disabled) && !entry.Has(NoAnnounces);
}

bool ReadSitePage(RunContext& context, const std::string& address, BaseNodeRecurser& recurser) {
  try {
    const DomNode root = context.loader.LoadPage(address, CodePage::Utf8);
    recurser.Walk(root, 0);
  } catch (const EngineError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  ++*context.pages;
  ShowProgress(context);
  return true;
}

ScheduleFile& SiteAnnounceBlock::NextItem() {
  if (!headingWritten_) {
    WriteAnnounceHeading(context_.out, *context_.heading, entry_.name);
    headingWritten_ = true;
    entry_.flags |= SiteAnnounces;
  }
  return context_.out;
}

void WriteNote(ScheduleFile& out, const std::string& text) {
  if (!text.empty()) out << "*** " << text << "\n";
}

}  // namespace tvsched
