#pragma once
// The end of central directory record, the last structure of an archive:
// 22 fixed bytes ending in the comment length, then the comment itself.
// A ZIP64 archive keeps its own end records in front of it, untouched here.

#include <cstdint>
#include <string>
#include <string_view>

namespace kavrin {

constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxCommentLength = 65535;

// True when record (kEndRecordSize bytes) is an end record whose comment
// length field is comment_length.
bool IsEndRecord(std::string_view record, uint64_t comment_length);
// The record with its comment length set to comment's, followed by the
// comment. comment holds at most kMaxCommentLength bytes.
std::string EndRecordWithComment(std::string_view record, std::string_view comment);

}  // namespace kavrin
