#include "html/html_engine.h"

#include <new>

#include "html/gumbo_tree.h"

namespace tvsched {

namespace {

void* ArenaAllocate(void* arena, std::size_t size) {
  return static_cast<Arena*>(arena)->Allocate(size);
}
void ArenaFree(void*, void*) {}

const GumboVector* Children(const GumboNode* node) {
  switch (node->type) {
    case GUMBO_NODE_DOCUMENT:
      return &node->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      return &node->v.element.children;
    default:
      return nullptr;
  }
}

const GumboNode* FirstVisibleFrom(const GumboVector& children, unsigned index) {
  for (; index < children.length; ++index) {
    const auto* child = static_cast<const GumboNode*>(children.data[index]);
    if (IsVisible(child)) return child;
  }
  return nullptr;
}

const GumboNode* FindBody(const GumboOutput* output) {
  if (!output || !output->root) return nullptr;
  const GumboVector& children = output->root->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_ELEMENT &&
        (child->v.element.tag == GUMBO_TAG_BODY || child->v.element.tag == GUMBO_TAG_FRAMESET)) {
      return child;
    }
  }
  return nullptr;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  return text.substr(0, kBom.size()) == kBom ? text.substr(kBom.size()) : text;
}

// Adds what the page's text buffers have grown by to its claim.
void ChargeText(PageMemory& memory) {
  const std::size_t now = memory.text.capacity() + memory.trimmed.capacity();
  if (now > memory.textCharged) memory.claim.Add(now - memory.textCharged);
  memory.textCharged = now;
}

// Parses `text`, which lives in `memory`, into a page whose root is its body element.
DomNode Parse(const std::shared_ptr<PageMemory>& memory, std::string_view text,
              const ParserLimits& limits) {
  text = WithoutByteOrderMark(text);
  if (TrimToParserLimits(text, memory->trimmed, limits)) text = memory->trimmed;
  ChargeText(*memory);
  // The tree cannot stop midway once it is begun: a page that could never have the memory it
  // is likely to need is refused before.
  memory->claim.Expect(PageBudget::kBytesPerPageByte * text.size());
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = ArenaAllocate;
  options.deallocator = ArenaFree;
  options.userdata = &memory->arena;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, text.data(), text.size());
  if (!FindBody(output)) {
    memory->arena.Reset();  // the bytes stay, for another try in another character set
    return {};
  }
  auto page = std::make_shared<const ParsedPage>(memory, output);
  const GumboNode* body = page->body();
  return DomNode(std::move(page), body);
}

}  // namespace

ParsedPage::ParsedPage(std::shared_ptr<PageMemory> memory, GumboOutput* output)
    : memory_(std::move(memory)), output_(output), body_(FindBody(output)) {}

// The tree lives in the arena, so dropping the arena's contents frees it whole, without the
// parser's own recursive walk over a tree that may be deep.
ParsedPage::~ParsedPage() {
  output_ = nullptr;
  memory_->Release();
}

void PageMemory::Release() {
  arena.Reset();
  for (std::string* buffer : {&download, &text, &trimmed}) {
    if (buffer->capacity() > kKeptBufferBytes) std::string().swap(*buffer);
  }
  textCharged = 0;
  claim.Release();
}

bool IsVisible(const GumboNode* node) {
  switch (node->type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
      return true;
    default:
      return false;
  }
}

const GumboNode* FirstVisibleChild(const GumboNode* node) {
  const GumboVector* children = Children(node);
  return children ? FirstVisibleFrom(*children, 0) : nullptr;
}

const GumboNode* NextVisibleSibling(const GumboNode* node) {
  if (!node->parent) return nullptr;
  const GumboVector* siblings = Children(node->parent);
  if (!siblings) return nullptr;
  unsigned index = static_cast<unsigned>(node->index_within_parent);
  if (index >= siblings->length || siblings->data[index] != node) {
    for (index = 0; index < siblings->length && siblings->data[index] != node; ++index) {
    }
    if (index >= siblings->length) return nullptr;
  }
  return FirstVisibleFrom(*siblings, index + 1);
}

HtmlEngine::HtmlEngine(ParserLimits limits)
    : memory_(std::make_shared<PageMemory>()), limits_(limits) {}

HtmlEngine::~HtmlEngine() = default;

std::string& HtmlEngine::DownloadBuffer() {
  if (memory_.use_count() > 1) {
    memory_ = std::make_shared<PageMemory>(budget_);  // the page still held keeps its memory
  } else {
    memory_->Release();  // of a download that was not parsed
  }
  return memory_->download;
}

void HtmlEngine::SetBudget(PageBudget* budget) {
  budget_ = budget;
  memory_ = std::make_shared<PageMemory>(budget_);
}

const std::string& HtmlEngine::Download() const { return memory_->download; }

PageBudget::Claim& HtmlEngine::DownloadClaim() { return memory_->claim; }

void HtmlEngine::ReleaseDownload() {
  if (memory_.use_count() == 1) memory_->Release();
}

DomNode HtmlEngine::ParseDownload(const std::string& charset) {
  if (memory_.use_count() > 1) return {};  // the buffer was not taken through DownloadBuffer
  PageMemory& memory = *memory_;
  // A page whose memory cannot be had gives back what it holds at once: held by a claim at
  // work, it would hold back every other page.
  try {
    // A download that came from elsewhere (a stored page) is added to the claim here.
    if (memory.claim.used() < memory.download.capacity()) {
      memory.claim.Add(memory.download.capacity() - memory.claim.used());
    }
    if (DecodesUnchanged(memory.download, charset)) {
      return Parse(memory_, memory.download, limits_);
    }
    memory.text.clear();
    if (!DecodePage(memory.download, charset, memory.text)) return {};
    return Parse(memory_, memory.text, limits_);
  } catch (const std::bad_alloc&) {
    memory.Release();
    throw;
  }
}

DomNode ParseHtml(std::string_view html, CodePage codePage) {
  auto memory = std::make_shared<PageMemory>();
  DecodePage(html, CharsetName(codePage), memory->text);
  return Parse(memory, memory->text, ParserLimits{});
}

}  // namespace tvsched
