#include "dos/host_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/dos_attributes.h"

namespace kavrin {

namespace {

constexpr char kNullDevice[] = "/dev/null";

// Opened by its own path (the DOS name NUL), the device is the one that
// path names, so only another path is compared with it.
bool IsNullDevice(const std::string& host_path, const struct stat& st) {
  if (!S_ISCHR(st.st_mode)) return false;
  if (host_path == kNullDevice) return true;
  struct stat null_device;
  return stat(kNullDevice, &null_device) == 0 && st.st_rdev == null_device.st_rdev;
}

bool IsLink(const std::string& host_path) {
  struct stat st;
  return lstat(host_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

[[noreturn]] void ThrowOpenFailure(int err, int flags, HostOp op) {
  // A pipe opened for writing with no reader; a link where none is followed.
  if (err == ENXIO || (err == ELOOP && (flags & O_NOFOLLOW))) ThrowDos(dos::kPathFileAccessError);
  ThrowErrno(err, op);
}

// An existing file is opened as it stands (its link followed unless
// O_NOFOLLOW says otherwise); a missing one is created with O_EXCL, which
// never goes through a link: a dangling one is 75 instead of a new file
// wherever it points. created tells which happened.
// A caller that expects nothing there (O_EXCL) has it made first, one
// open less; should something stand there after all, it goes as above,
// where a link that leads nowhere is told from a file made meanwhile.
int OpenOrCreate(const std::string& host_path, int flags, HostOp op, bool& created) {
  const int existing = flags & ~(O_CREAT | O_TRUNC | O_EXCL);
  if ((flags & O_CREAT) && (flags & O_EXCL)) {
    const int made = open(host_path.c_str(), flags & ~O_TRUNC, 0666);
    if (made >= 0) {
      created = true;
      return made;
    }
    if (errno != EEXIST) ThrowOpenFailure(errno, flags, op);
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = open(host_path.c_str(), existing);
    if (fd >= 0 || errno != ENOENT || !(flags & O_CREAT)) {
      if (fd < 0) ThrowOpenFailure(errno, flags, op);
      created = false;
      return fd;
    }
    const int made = open(host_path.c_str(), (flags & ~O_TRUNC) | O_EXCL, 0666);
    if (made >= 0) {
      created = true;
      return made;
    }
    if (errno != EEXIST) ThrowOpenFailure(errno, flags, op);
    if (IsLink(host_path)) ThrowDos(dos::kPathFileAccessError);
    // Another process made the file meanwhile: open it as it stands.
  }
  ThrowDos(dos::kPathFileAccessError);
}

}  // namespace

// O_NONBLOCK lets the open of a pipe return at once, so that its type can
// be seen. O_TRUNC waits until the file is known to be a plain writable
// one: a read-only file is refused whole, root or not.
int OpenPlainFile(const std::string& host_path, int flags, HostOp op, struct stat* seen) {
  bool created = false;
  const int fd = OpenOrCreate(host_path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, op, created);
  struct stat own;
  struct stat& st = seen != nullptr ? *seen : own;
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || IsNullDevice(host_path, st))) {
    close(fd);
    ThrowDos(dos::kPathFileAccessError);
  }
  const bool writes = (flags & O_ACCMODE) != O_RDONLY;
  if (writes && !created && S_ISREG(st.st_mode) && IsReadOnly(st.st_mode)) {
    close(fd);
    ThrowDos(dos::kPathFileAccessError);
  }
  if ((flags & O_TRUNC) && S_ISREG(st.st_mode) && st.st_size > 0 && ftruncate(fd, 0) != 0) {
    const int err = errno;
    close(fd);
    ThrowErrno(err, HostOp::kWrite);
  }
  // F_SETFL changes only the status flags (O_APPEND, O_DIRECT, O_NOATIME,
  // O_NONBLOCK, O_ASYNC), which are what flags asked for at the open.
  if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags);
  return fd;
}

}  // namespace kavrin
