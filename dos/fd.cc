#include "dos/fd.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/dos_error.h"

namespace kavrin {

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int ReadAll(int fd, std::string& out, size_t at_most) {
  char buffer[1 << 16];
  while (out.size() < at_most) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, at_most - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    out.append(buffer, static_cast<size_t>(n));
  }
  return 0;
}

// The folder's entries straight from getdents64 into one buffer: opendir
// would also fstat the folder for a buffer size, one call more a folder.
// O_NONBLOCK as opendir opens it.
int ForEachFolderEntry(const std::string& folder, const std::function<void(std::string_view)>& take) {
  const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno;
  ForEachEntryOf(fd.get(), take);
  return 0;
}

void ForEachEntryOf(int folder_fd, const std::function<void(std::string_view)>& take) {
  alignas(dirent64) char buffer[1 << 15];
  ssize_t n;
  while ((n = ::getdents64(folder_fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      take(entry->d_name);
      at += entry->d_reclen;
    }
  }
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, HostOp::kWrite);
  const int result = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (result != 0 && err != EINVAL && err != EROFS) ThrowErrno(err, HostOp::kWrite);
}

}  // namespace kavrin
