#pragma once

#include <boost/unordered/unordered_flat_set.hpp>
#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <vector>

namespace tvsched {

// Texts kept once: a text that many programmes share (a series' title, an announce's list, a
// poster) is stored one time and named by a number of four bytes. The texts never move; the
// store cannot be copied or moved.
class TextStore {
 public:
  using Id = std::uint32_t;
  static constexpr Id kEmpty = 0;

  TextStore();
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  // The number of `text`, kept now when it is new.
  Id Keep(std::string_view text);
  std::string_view Text(Id id) const { return texts_[id]; }

 private:
  // The numbers are hashed and compared by their texts, and looked up by a text.
  struct ByText {
    using is_transparent = void;
    const std::vector<std::string_view>* texts;

    std::string_view Of(Id id) const { return (*texts)[id]; }
    std::string_view Of(std::string_view text) const { return text; }
    template <typename A>
    std::size_t operator()(const A& key) const {
      return std::hash<std::string_view>{}(Of(key));
    }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return Of(a) == Of(b);
    }
  };

  std::pmr::monotonic_buffer_resource bytes_;
  std::vector<std::string_view> texts_;  // by number
  boost::unordered_flat_set<Id, ByText, ByText> ids_;
};

}  // namespace tvsched
