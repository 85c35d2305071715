#pragma once
// How the companion programs (pkzip, pkunzip, kavrin-logo) fail: a
// FileError names the operation, the file as the user named it, its host
// path once one was found, and the reason ("reading RLE.ZIP: not a ZIP
// archive, or its directory is damaged"). A DosError becomes one through
// Naming and nowhere else.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "dos/dos_fs.h"

namespace kavrin {

class FileError : public std::runtime_error {
 public:
  // A reason of the program's own ("CRC error"); dos_code() is 0.
  FileError(std::string_view operation, std::string_view dos_name, std::string_view reason,
            std::string_view host_path = {});
  // A failed DOS operation; the reason is the error's DOS name.
  FileError(std::string_view operation, std::string_view dos_name, const DosError& error,
            std::string_view host_path = {});

  const std::string& operation() const { return operation_; }
  const std::string& dos_name() const { return dos_name_; }
  const std::string& host_path() const { return host_path_; }  // "" when none was found
  uint16_t dos_code() const { return dos_code_; }

  // The message of a failed DOS operation on a DOS path that names no host
  // path yet, with the one the path stands for in fs (found or not, see
  // HostPathOf); what() otherwise.
  std::string TellingHostPath(const DosFileSystem& fs) const;
  // The message with host_path after the file, where it names none yet.
  std::string TellingHostPath(std::string_view host_path) const;

 private:
  std::string operation_;
  std::string dos_name_;
  std::string reason_;
  std::string host_path_;
  uint16_t dos_code_ = 0;
};

// Runs fn; a DosError leaving it becomes a FileError for operation and file.
template <typename Fn>
decltype(auto) Naming(std::string_view operation, std::string_view dos_name, Fn&& fn) {
  try {
    return fn();
  } catch (const DosError& e) {
    throw FileError(operation, dos_name, e);
  }
}

// The same for a file whose host path is known.
template <typename Fn>
decltype(auto) Naming(std::string_view operation, std::string_view dos_name,
                      std::string_view host_path, Fn&& fn) {
  try {
    return fn();
  } catch (const DosError& e) {
    throw FileError(operation, dos_name, e, host_path);
  }
}

}  // namespace kavrin
