#pragma once

#include <gumbo.h>

#include <memory>
#include <string>

#include "html/arena.h"
#include "util/page_budget.h"

namespace tvsched {

// The storage of one page: its bytes as downloaded, its text as parsed, and its tree, with what
// it holds of the run's page budget.
struct PageMemory {
  static constexpr std::size_t kKeptBufferBytes = 1u << 20;

  explicit PageMemory(PageBudget* budget = nullptr) : claim(budget) { arena.SetClaim(&claim); }

  // Drops the tree, frees the buffers of a large page and gives the claim back.
  void Release();

  std::string download;
  std::string text;
  std::string trimmed;
  PageBudget::Claim claim;
  std::size_t textCharged = 0;  // of text and trimmed
  Arena arena;
};

// One parsed page. Its tree lives in the page memory's arena; dropping the page drops the tree.
class ParsedPage {
 public:
  ParsedPage(std::shared_ptr<PageMemory> memory, GumboOutput* output);
  ~ParsedPage();
  ParsedPage(const ParsedPage&) = delete;
  ParsedPage& operator=(const ParsedPage&) = delete;

  const GumboNode* body() const { return body_; }

 private:
  std::shared_ptr<PageMemory> memory_;
  GumboOutput* output_;
  const GumboNode* body_;
};

// Nodes the readers see: elements and text. Whitespace-only text, comments and the doctype are
// passed over, so that a reader meets a block's text right after the block's start.
bool IsVisible(const GumboNode* node);
const GumboNode* FirstVisibleChild(const GumboNode* node);
const GumboNode* NextVisibleSibling(const GumboNode* node);

}  // namespace tvsched
