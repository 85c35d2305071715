#include "archive/end_record.h"

#include <cassert>

namespace kavrin {
namespace {

constexpr std::string_view kSignature("PK\x05\x06", 4);
constexpr size_t kCommentLengthOffset = 20;

}  // namespace

bool IsEndRecord(std::string_view record, uint64_t comment_length) {
  if (record.size() != kEndRecordSize || record.substr(0, 4) != kSignature) return false;
  const auto low = static_cast<uint8_t>(record[kCommentLengthOffset]);
  const auto high = static_cast<uint8_t>(record[kCommentLengthOffset + 1]);
  return static_cast<uint64_t>(low | high << 8) == comment_length;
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
