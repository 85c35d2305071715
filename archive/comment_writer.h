#pragma once
// Setting an archive's comment by rewriting only its tail: the end record
// and the comment, the last bytes of the file, are replaced in place through
// the journal of ArchiveFile, so members, links, owner and mode stay.
// Whatever followed the old end record (padding) is not kept.

#include <string>
#include <string_view>

#include "archive/archive_file.h"
#include "dos/text.h"

namespace kavrin {

// The comment that input sets: its bytes without trailing spaces, tabs,
// CRs and LFs, so that "ECHO N | ..." leaves exactly N.
Text CommentFromInput(std::string_view input);

// Replaces the comment of the archive at host_path (a symlink's target is
// updated). The end record and the central directory must read cleanly;
// otherwise, for a read-only file and for a comment of more than 65,535
// bytes, it is left untouched. hook is told each step of the update.
// Throws FileError naming message_name.
void SetArchiveComment(const std::string& host_path, const Text& message_name,
                       std::string_view comment, const StepHook& hook = {});

}  // namespace kavrin
