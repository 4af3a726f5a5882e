#pragma once

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "page/page_source.h"
#include "records/record_format.h"

namespace tvsched {

// The records kept beside a page are sealed with a digest of everything they were made from: the
// record format's version and shape, the reader, how the bytes were read (content type, code
// page, whether the page's own declaration wins) and the page's bytes themselves. Records whose
// seal does not match are not read: another version, another reader, other bytes, or damage.
struct RecordSeal {
  std::string_view reader;
  std::string shape;
  const PageRequest& request;
  const StoredPage& page;
};

// The payload of sealed records, or none when the seal does not match.
std::optional<std::string_view> OpenRecords(const RecordSeal& seal, std::string_view sealed);
std::string SealRecords(const RecordSeal& seal, std::string_view payload);

// Whether records say their page was understood (see records.h); records that cannot say are.
template <typename Records>
bool Understood(const Records& records) {
  if constexpr (requires { records.understood; }) {
    return records.understood;
  } else {
    return true;
  }
}

// What reading one page gave.
template <typename Records>
struct KeptRead {
  LoadOutcome outcome = LoadOutcome::Lost;
  std::string reason;
  bool stoodIn = false;  // a stored copy stood in for the page
  Records records{};

  PageRead Told(const PageRequest& request) const {
    return {request.url, request.kind, outcome == LoadOutcome::Loaded && !stoodIn,
            Understood(records)};
  }
};

// Reads one page with `read(root, records)`, a reader named `reader`: when the source holds the
// records that this reader made of the very same bytes, read the same way, those are given and
// the page is not parsed; otherwise the page is parsed and read, and what it gave is kept beside
// it. A listing that was not understood is not kept, so that the store keeps the last good copy
// of it. A page that did not come is read as an empty tree. A page whose memory cannot be had
// (its text, its tree, what is read of it) is lost: it gives no records, and the source tells it.
template <typename Records, typename Read>
KeptRead<Records> ReadKept(PageSource& pages, const PageRequest& request, std::string_view reader,
                           Read&& read) {
  KeptRead<Records> kept;
  try {
    PageBody body = pages.Fetch(request);
    kept.outcome = body.outcome;
    kept.reason = body.reason;
    kept.stoodIn = body.stoodIn;
    if (body.outcome != LoadOutcome::Loaded) {
      read(DomNode(), kept.records);
      return kept;
    }
    if (!body.keepsRecords) {
      read(pages.Parse(request, body), kept.records);
      return kept;
    }
    const RecordSeal seal{reader, RecordShape<Records>(), request, body.page};
    if (const auto payload = OpenRecords(seal, body.page.records)) {
      if (DecodeRecords(*payload, kept.records)) return kept;
      kept.records = Records{};
    }
    read(pages.Parse(request, body), kept.records);
    if (request.kind == PageKind::Listing && !Understood(kept.records)) {
      pages.Forget(request);
      return kept;
    }
    body.page.records = SealRecords(seal, EncodeRecords(kept.records));
    pages.KeepRecords(request, body);
  } catch (const std::bad_alloc&) {
    kept.records = Records{};
    kept.outcome = LoadOutcome::Lost;
    kept.reason = PageBudget::kNoMemory;
    kept.stoodIn = false;
    pages.Lost(request, kept.reason);
  }
  return kept;
}

}  // namespace tvsched
