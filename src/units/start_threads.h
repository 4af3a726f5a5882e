#pragma once

#include <system_error>
#include <thread>
#include <vector>

namespace tvsched {

// Starts a thread running `work(item)` for each item, in order. A process that may start no more
// threads (a limit on them, or on its memory) goes on with those it could start; when it could
// start none, the failure is thrown.
template <typename Items, typename Work>
void StartThreads(std::vector<std::thread>& threads, Items& items, Work work) {
  for (auto& item : items) {
    try {
      threads.emplace_back([work, &item] { work(item); });
    } catch (const std::system_error&) {
      if (threads.empty()) throw;
      break;
    }
  }
}

}  // namespace tvsched
