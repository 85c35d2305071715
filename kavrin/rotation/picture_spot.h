#pragma once
// What stands in the current directory under a picture's name before the
// rotation extracts there: nothing, the picture an interrupted earlier run
// left behind, or a file in the way that the run must not touch.

#include "kavrin/platform/file_facts.h"
#include "kavrin/platform/files.h"
#include "kavrin/run/run_state.h"

namespace kavrin {

enum class PictureSpot { kFree, kLeftover, kInTheWay };

// Pure: whether the file can be a leftover before its CRC-32 is compared:
// a plain read-write file of one name that a replacement can keep, with
// the member's size, and modified no earlier than the archive. Each run
// writes the comment before it extracts, so its picture is never older
// than the archive; a file put there before the comment last changed is.
bool MayBeLeftover(const FileFacts& picture, const ListedMember& member,
                   const FileFacts& archive);

// A leftover also has the member's CRC-32, read only when the rest fits.
// Without a listed member (nullptr) whatever stands there is in the way.
PictureSpot LookAtPicture(const Text& name, const ListedMember* member, const FileFacts& archive,
                          Files& files);

}  // namespace kavrin
