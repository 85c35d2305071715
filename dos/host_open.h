#pragma once
// Opening a host file as DOS could have it: a regular file or the null
// device. A folder, a pipe, a socket or any other device is 75, found
// without waiting for a peer (a pipe nobody writes would hold the open for
// ever, and /dev/zero would never end). Opened for writing, a read-only
// file is 75 whoever asks; with O_CREAT a missing file is made under the
// name itself, never through a dangling link (75), and with O_NOFOLLOW any
// link is 75. O_EXCL with O_CREAT only says that the caller expects no file
// there: one that is there is opened all the same. Other failures map as
// op says.

#include <sys/stat.h>

#include <string>

#include "dos/dos_error.h"

namespace kavrin {

// open(2) flags as usual (O_CLOEXEC is added); the descriptor, or DosError.
// The open is always made with O_NONBLOCK, which is taken off again unless
// flags ask for it: a caller that only looks at the file, or takes it off
// before its first read, makes one call less. st, when given, gets what
// fstat told of the file opened.
int OpenPlainFile(const std::string& host_path, int flags, HostOp op,
                  struct stat* st = nullptr);

}  // namespace kavrin
