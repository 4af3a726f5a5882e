/*
 * Hands out the built-in site definitions from a static array, so the span outlives the call.
 */
#include "sites/shipped_sites.h"

namespace tvsched {

std::span<const ShippedSite> ShippedSites() {
  static const ShippedSite kSites[] = {
      {"spti", kSptiSite},
      {"universal", kUniversalSite},
      {"hallmark", kHallmarkSite},
      {"firstch", kFirstChSite},
  };
  return kSites;
}

}  // namespace tvsched
