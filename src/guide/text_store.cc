/*
 * Gives equal texts one number: number 0 is the empty text, and Keep appends a new text to the
 * vector before inserting its number, because the set's hash reads that vector.
 */
#include "guide/text_store.h"

#include <algorithm>

namespace tvsched {

TextStore::TextStore() : texts_{std::string_view()}, ids_(0, ByText{&texts_}, ByText{&texts_}) {}

TextStore::Id TextStore::Keep(std::string_view text) {
  if (text.empty()) return kEmpty;
  if (const auto found = ids_.find(text); found != ids_.end()) return *found;
  char* kept = static_cast<char*>(bytes_.allocate(text.size(), 1));
  std::copy(text.begin(), text.end(), kept);
  const Id id = static_cast<Id>(texts_.size());
  texts_.emplace_back(kept, text.size());
  ids_.insert(id);
  return id;
}

}  // namespace tvsched
