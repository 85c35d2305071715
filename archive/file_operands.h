#pragma once
// The files that the operands of "pkzip -a" name, as DOS programs see
// them. An operand with a wildcard in its last component stands for the
// files of its folder that match, found as DOS finds them: whatever their
// host case, folders left out, in the order of their names. Any other
// operand is one file.

#include <vector>

#include "dos/dos_fs.h"
#include "dos/text.h"

namespace kavrin {

// The DOS paths to add, each once, in the order given. Throws FileError
// ("adding OPERAND: reason") for the first operand that names nothing DOS
// can take: a wildcard that matches no file, a name longer than 8.3 (the
// host file may exist, but DOS cannot see it), a missing file.
std::vector<Text> FilesToAdd(const DosFileSystem& fs, const std::vector<Text>& operands);

}  // namespace kavrin
