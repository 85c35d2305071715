#include "archive/end_record.h"

#include <cassert>
#include <cstring>

#include "archive/little_endian.h"

namespace kavrin {
namespace {

constexpr std::string_view kSignature("PK\x05\x06", 4);
constexpr std::string_view kZip64Locator("PK\x06\x07", 4);
constexpr std::string_view kZip64End("PK\x06\x06", 4);
constexpr size_t kCommentLengthOffset = 20;

}  // namespace

std::optional<EndRecord> ParseEndRecord(std::string_view bytes) {
  if (bytes.size() < kEndRecordSize || bytes.substr(0, 4) != kSignature) return std::nullopt;
  EndRecord record;
  const uint16_t entries = Read16(bytes, 10);
  const uint32_t size = Read32(bytes, 12);
  const uint32_t offset = Read32(bytes, 16);
  record.entries = entries;
  record.directory_size = size;
  record.directory_offset = offset;
  record.comment_length = Read16(bytes, kCommentLengthOffset);
  record.needs_zip64 = entries == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF;
  return record;
}

// Every tool reads up to 64 KiB of tail: jumping from one 'P' back to the
// one before it (memrchr) costs far less than a compare at every offset.
std::vector<size_t> EndRecordCandidates(std::string_view tail) {
  std::vector<size_t> found;
  if (tail.size() < kEndRecordSize) return found;
  size_t end = tail.size() - kEndRecordSize + 1;  // a record may start before
  while (const void* p = end > 0 ? memrchr(tail.data(), kSignature[0], end) : nullptr) {
    const size_t at = static_cast<size_t>(static_cast<const char*>(p) - tail.data());
    end = at;
    if (tail.substr(at, 4) != kSignature) continue;
    if (at + kEndRecordSize + Read16(tail, at + kCommentLengthOffset) <= tail.size()) {
      found.push_back(at);
    }
  }
  return found;
}

std::optional<uint64_t> Zip64EndRecordOffset(std::string_view locator) {
  if (locator.size() < kZip64LocatorSize || locator.substr(0, 4) != kZip64Locator) {
    return std::nullopt;
  }
  return Read64(locator, 8);
}

bool ApplyZip64EndRecord(std::string_view bytes, EndRecord& record) {
  if (bytes.size() < kZip64EndRecordSize || bytes.substr(0, 4) != kZip64End) return false;
  record.entries = Read64(bytes, 32);
  record.directory_size = Read64(bytes, 40);
  record.directory_offset = Read64(bytes, 48);
  return true;
}

bool IsEndRecord(std::string_view record, uint64_t comment_length) {
  if (record.size() != kEndRecordSize || record.substr(0, 4) != kSignature) return false;
  return Read16(record, kCommentLengthOffset) == comment_length;
}

std::string EndRecordWithComment(std::string_view record, std::string_view comment) {
  assert(record.size() == kEndRecordSize && comment.size() <= kMaxCommentLength);
  std::string out(record);
  out[kCommentLengthOffset] = static_cast<char>(comment.size() & 0xFF);
  out[kCommentLengthOffset + 1] = static_cast<char>(comment.size() >> 8);
  out += comment;
  return out;
}

}  // namespace kavrin
