#include "kavrin/rotation/recorded_comment.h"

#include "dos/dos_error.h"

namespace kavrin {

namespace {

// The end of central directory record: its signature, 16 bytes of counts
// and offsets, then the comment's length (little-endian) and the comment.
constexpr std::string_view kEndSignature("PK\x05\x06", 4);
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCommentLengthAt = 20;

}  // namespace

size_t CommentEndSize(const Text& comment) { return kEndRecordSize + comment.size(); }

bool EndsInComment(std::string_view end, const Text& comment) {
  if (end.size() != CommentEndSize(comment) || end.substr(0, 4) != kEndSignature) return false;
  const auto low = static_cast<uint8_t>(end[kCommentLengthAt]);
  const auto high = static_cast<uint8_t>(end[kCommentLengthAt + 1]);
  return static_cast<size_t>(low | high << 8) == comment.size() &&
         end.substr(kEndRecordSize) == comment;
}

void CheckRecordedComment(const Text& archive, const Text& comment, Files& files) {
  if (!EndsInComment(files.ReadEnd(archive, CommentEndSize(comment)), comment)) {
    ThrowDos(dos::kDeviceIoError);
  }
}

}  // namespace kavrin
