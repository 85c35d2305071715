#pragma once
// Host files kavrin-logo reads and writes whole: pictures given by their
// host path, and the files of the installation once found.

#include <cstdint>
#include <string>
#include <string_view>

namespace kavrin {

// A host file's whole contents, or its first at_most bytes; DosError when
// it cannot be read (75 for anything but a plain file).
std::string ReadHostFile(const std::string& host_path, size_t at_most = SIZE_MAX);

// Replaces a host file (relative to the current folder, or absolute) whole
// through AtomicFile; DosError.
void ReplaceHostFile(const std::string& host_path, std::string_view bytes);

// Why a file could not be replaced (or made, with the folders missing on
// its way) as a replacement through a temporary file needs: "" when it
// can. A file without a write bit is read-only for everyone, root too; the
// nearest existing folder must take a new file; another user's file could
// not keep its owner.
std::string WhyNotReplaceable(const std::string& host_path);

}  // namespace kavrin
