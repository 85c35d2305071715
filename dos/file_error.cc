#include "dos/file_error.h"

namespace kavrin {
namespace {

// "operation file: reason", the host path after the file in brackets when
// it says more than the file's own name does.
std::string Message(std::string_view operation, std::string_view dos_name,
                    std::string_view host_path, std::string_view reason) {
  std::string text(operation);
  text += ' ';
  text += dos_name;
  if (!host_path.empty() && host_path != dos_name) {
    text += " (";
    text += host_path;
    text += ')';
  }
  text += ": ";
  text += reason;
  return text;
}

}  // namespace

FileError::FileError(std::string_view operation, std::string_view dos_name,
                     std::string_view reason, std::string_view host_path)
    : std::runtime_error(Message(operation, dos_name, host_path, reason)),
      operation_(operation),
      dos_name_(dos_name),
      reason_(reason),
      host_path_(host_path) {}

FileError::FileError(std::string_view operation, std::string_view dos_name,
                     const DosError& error, std::string_view host_path)
    : FileError(operation, dos_name, DosErrorReason(error), host_path) {
  dos_code_ = error.code();
}

std::string FileError::TellingHostPath(const DosFileSystem& fs) const {
  // A program's own file, named by its host path, has no other.
  if (dos_code_ == 0 || !host_path_.empty() || dos_name_.starts_with('/')) return what();
  return TellingHostPath(fs.HostPathOf(dos_name_));
}

std::string FileError::TellingHostPath(std::string_view host_path) const {
  if (!host_path_.empty()) return what();
  return Message(operation_, dos_name_, host_path, reason_);
}

}  // namespace kavrin
