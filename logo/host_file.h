#pragma once
// Host files kavrin-logo reads and writes whole: pictures given by their
// host path, and the files of the installation once found.

#include <string>
#include <string_view>

namespace kavrin {

// A host file's whole contents; DosError when it cannot be read (75 for
// anything but a plain file).
std::string ReadHostFile(const std::string& host_path);

// Replaces a host file (relative to the current folder, or absolute) whole
// through AtomicFile; DosError.
void ReplaceHostFile(const std::string& host_path, std::string_view bytes);

}  // namespace kavrin
