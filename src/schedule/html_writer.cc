#include "schedule/html_writer.h"

namespace tvsched {

std::string HtmlGuide(const Guide&) {
  return "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\"><title>tvsched</title>"
         "</head><body></body></html>\n";
}

}  // namespace tvsched
