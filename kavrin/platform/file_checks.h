#pragma once
// The checks the utility makes before a command writes where it cannot
// see the outcome: a refusal is a failure of the step that makes it.

#include "kavrin/platform/files.h"

namespace kavrin {

// The run's own scratch file (the listing, the extracted picture): throws
// ScratchRefusal's code (75) for a link, a read-only file, anything else.
void RefuseScratch(Files& files, const Text& dos_path);

// A file of the user's that a command is to replace: throws
// ReplaceRefusal's code (75 read-only or a dangling link, 70 an owner this
// process cannot keep); else what was found there.
FileFacts RefuseToReplace(Files& files, const Text& dos_path);

}  // namespace kavrin
