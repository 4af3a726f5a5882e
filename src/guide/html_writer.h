#pragma once

#include <string>

#include "guide/guide.h"

namespace tvsched {

// The guide as one self-contained HTML5 page (its CSS and script inside it, nothing fetched):
// a tab per day, per day a grid with a row per channel and a block per programme.
std::string HtmlGuide(const Guide& guide);

}  // namespace tvsched
