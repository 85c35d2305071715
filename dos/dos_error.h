#pragma once
// The one error convention of the project: a failing host operation
// throws DosError carrying its DOS error number; only an error trap (or a
// companion program's main) catches it.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kavrin {

namespace dos {
constexpr uint16_t kIllegalFunctionCall = 5;
constexpr uint16_t kOutOfMemory = 7;
constexpr uint16_t kOutOfStringSpace = 14;
constexpr uint16_t kFileNotFound = 53;
constexpr uint16_t kFileAlreadyOpen = 55;
constexpr uint16_t kDeviceIoError = 57;
constexpr uint16_t kDiskFull = 61;
constexpr uint16_t kInputPastEnd = 62;
constexpr uint16_t kBadFileName = 64;
constexpr uint16_t kTooManyFiles = 67;
constexpr uint16_t kDeviceUnavailable = 68;
constexpr uint16_t kPermissionDenied = 70;
constexpr uint16_t kDiskNotReady = 71;
constexpr uint16_t kDiskMediaError = 72;
constexpr uint16_t kPathFileAccessError = 75;
constexpr uint16_t kPathNotFound = 76;
}  // namespace dos

class DosError : public std::runtime_error {
 public:
  // host_error: the errno it came from, 0 for a failure of our own.
  explicit DosError(uint16_t code, int host_error = 0);
  uint16_t code() const { return code_; }
  int host_error() const { return host_error_; }

 private:
  uint16_t code_;
  int host_error_;
};

// The DOS name of a code, e.g. "File not found"; "Error <n>" for others.
std::string DosErrorName(uint16_t code);
// What a message says of an error: its DOS name, and the host's cause
// where no DOS condition is like it (a file-size limit is no full disk).
std::string DosErrorReason(const DosError& error);

// What the host was asked to do when errno was set; the same errno can mean
// different DOS codes (ENOENT opening a file is 53, deleting one is 53 too,
// but ENOENT on the folder part is 76 and is decided by the caller).
enum class HostOp { kOpenRead, kOpenWrite, kRead, kWrite, kClose, kDelete, kSpawn };

// The single table from host errors to DOS codes.
uint16_t DosCodeFromErrno(int err, HostOp op);

[[noreturn]] void ThrowDos(uint16_t code);
[[noreturn]] void ThrowErrno(int err, HostOp op);

}  // namespace kavrin
