#pragma once
// The record command's result, looked at before the picture is extracted:
// a comment that did not reach the archive (a full disk, a file-size limit,
// something in the way of its journal) would leave WIN.COM a picture ahead
// of the rotation, and every later run would install the same picture.

#include <string_view>

#include "dos/text.h"
#include "kavrin/platform/files.h"

namespace kavrin {

// How many of the archive's last bytes hold its end record and comment.
size_t CommentEndSize(const Text& comment);
// Pure: whether end, the archive's last CommentEndSize(comment) bytes, is
// an end record followed by comment and nothing else, as the record
// command leaves it.
bool EndsInComment(std::string_view end, const Text& comment);

// Reads the end of the archive through files: 57 when comment is not
// there, as for a write to the archive that failed.
void CheckRecordedComment(const Text& archive, const Text& comment, Files& files);

}  // namespace kavrin
