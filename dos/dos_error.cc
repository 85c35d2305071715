#include "dos/dos_error.h"

#include <cerrno>

namespace kavrin {

DosError::DosError(uint16_t code, int host_error)
    : std::runtime_error(DosErrorName(code)), code_(code), host_error_(host_error) {}

std::string DosErrorName(uint16_t code) {
  switch (code) {
    case dos::kIllegalFunctionCall: return "Illegal function call";
    case dos::kOutOfMemory: return "Out of memory";
    case dos::kOutOfStringSpace: return "Out of string space";
    case dos::kFileNotFound: return "File not found";
    case dos::kFileAlreadyOpen: return "File already open";
    case dos::kDeviceIoError: return "Device I/O error";
    case dos::kDiskFull: return "Disk full";
    case dos::kInputPastEnd: return "Input past end of file";
    case dos::kBadFileName: return "Bad file name";
    case dos::kTooManyFiles: return "Too many files";
    case dos::kDeviceUnavailable: return "Device unavailable";
    case dos::kPermissionDenied: return "Permission denied";
    case dos::kDiskNotReady: return "Disk not ready";
    case dos::kDiskMediaError: return "Disk-media error";
    case dos::kPathFileAccessError: return "Path/File access error";
    case dos::kPathNotFound: return "Path not found";
  }
  return "Error " + std::to_string(code);
}

std::string DosErrorReason(const DosError& error) {
  std::string reason = DosErrorName(error.code());
  if (error.host_error() == EFBIG) reason += " (file too large)";
  return reason;
}

namespace {

bool IsNaming(HostOp op) {
  return op == HostOp::kOpenRead || op == HostOp::kOpenWrite || op == HostOp::kDelete;
}

}  // namespace

// Every host error the project can meet ends up here, so that one table
// decides what DOS would have said.
uint16_t DosCodeFromErrno(int err, HostOp op) {
  // A program that cannot be started is 7 when memory is short and 5 for
  // every other reason, a missing or unreadable file included.
  if (op == HostOp::kSpawn)
    return err == ENOMEM || err == EAGAIN ? dos::kOutOfMemory : dos::kIllegalFunctionCall;
  switch (err) {
    case ENOENT:
      return dos::kFileNotFound;
    case ENOTDIR:
      return dos::kPathNotFound;
    case EEXIST:
    case EISDIR:
    case EACCES:
    case ENOTEMPTY:
      return dos::kPathFileAccessError;
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return dos::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return dos::kDiskFull;
    // Past the file-size limit: the disk has room, DOS knows no such limit.
    case EFBIG:
      return dos::kDeviceIoError;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyFiles;
    case ENOMEM:
      return dos::kOutOfStringSpace;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:  // a name the host's file system cannot hold
      return IsNaming(op) ? dos::kBadFileName : dos::kDeviceIoError;
    case ENXIO:
    case ENODEV:
      return dos::kDeviceUnavailable;
    case ENOMEDIUM:
      return dos::kDiskNotReady;
    case EIO:
      return op == HostOp::kRead ? dos::kDiskMediaError : dos::kDeviceIoError;
    case ELOOP:
      return dos::kPathNotFound;
  }
  return dos::kDeviceIoError;
}

void ThrowDos(uint16_t code) { throw DosError(code); }

void ThrowErrno(int err, HostOp op) { throw DosError(DosCodeFromErrno(err, op), err); }

}  // namespace kavrin
