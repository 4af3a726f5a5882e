#pragma once

#include <chrono>
#include <string>

#include "guide/guide.h"
#include "records/site_zone.h"
#include "util/byte_sink.h"

namespace tvsched {

// Writes the guide as one self-contained HTML5 page (its CSS and script inside it, nothing
// fetched) into `sink` as it is made: a tab per day (the last day's with the night after it), per
// day a grid with a row per channel and a block per programme, and a line that names the zone of
// its times and the moment it was `made`. False when the sink refused a piece.
bool WriteHtmlGuide(const GuideSource& guide, const SiteZone& zone, std::chrono::sys_seconds made,
                    const ByteSink& sink);

// The same page, whole.
std::string HtmlGuide(const GuideSource& guide, const SiteZone& zone,
                      std::chrono::sys_seconds made);

}  // namespace tvsched
