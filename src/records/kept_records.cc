/*
 * Puts a 32-byte digest of the seal's parts and the payload in front of the payload, and on
 * opening computes it again from the page at hand and compares.
 */
#include "records/kept_records.h"

#include "records/digest.h"

namespace tvsched {

namespace {

std::string SealOf(const RecordSeal& seal, std::string_view payload) {
  Digest digest;
  digest.Add("tvsched records")
      .Add(std::to_string(kRecordFormatVersion))
      .Add(seal.shape)
      .Add(seal.reader)
      .Add(seal.page.contentType)
      .Add(CharsetName(seal.request.codePage))
      .Add(seal.request.declarationWins ? "declared" : "as asked")
      .Add(seal.page.body)
      .Add(payload);
  return digest.Finish();
}

}  // namespace

std::optional<std::string_view> OpenRecords(const RecordSeal& seal, std::string_view sealed) {
  // This also covers an empty string, and keeps substr from throwing on a start past the end.
  if (sealed.size() < Digest::kSize) return std::nullopt;
  const std::string_view payload = sealed.substr(Digest::kSize);
  if (sealed.substr(0, Digest::kSize) != SealOf(seal, payload)) return std::nullopt;
  // The result is a view into the caller's bytes, valid only while they are.
  return payload;
}

std::string SealRecords(const RecordSeal& seal, std::string_view payload) {
  std::string sealed = SealOf(seal, payload);
  sealed += payload;
  return sealed;
}

}  // namespace tvsched
