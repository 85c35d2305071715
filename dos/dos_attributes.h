#pragma once
// Host files as a DOS writer sees them. DOS has no privileged user: a file
// without a single write bit carries the read-only attribute, and every
// writer of the project refuses it, root included.

#include <sys/types.h>

#include <string>

namespace kavrin {

// Pure: the read-only attribute of a host file mode.
bool IsReadOnly(mode_t mode);

// 75 when host_path (followed to its target) is a read-only file; nothing
// when it is missing or writable. For writers that change a file in place
// or remove it; replacements go through AtomicFile, which asks the same.
void RefuseReadOnly(const std::string& host_path);

// Whether this process, whose effective user is euid (as geteuid tells),
// can make a file it creates belong to uid and gid: root always; any other
// user only for itself and one of its own groups.
bool CanGiveOwner(uid_t uid, gid_t gid, uid_t euid);

}  // namespace kavrin
