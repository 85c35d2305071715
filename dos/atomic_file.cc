#include "dos/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>

#include "dos/dos_attributes.h"
#include "dos/dos_error.h"
#include "dos/fd.h"
#include "dos/temporary_name.h"
#include "dos/text.h"

namespace kavrin {

namespace {

constexpr int kMaxSymlinks = 40;
constexpr uint32_t kMaxAttempts = 100;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The file the path stands for once symlinks are followed, and what lstat
// said of it (nullopt when it is missing): no link itself, so stat would
// say the same. A link is followed only to a file that exists: through a
// dangling one the write would create a file wherever it points, so that
// is 75.
// seen, when given, is the first lstat, made by the caller.
std::string FollowLinks(std::string path, std::optional<struct stat>& target,
                        const std::optional<struct stat>* seen = nullptr) {
  bool through_link = false;
  for (int i = 0; i < kMaxSymlinks; ++i) {
    struct stat st;
    if (i == 0 && seen != nullptr) {
      if (!*seen) return path;
      st = **seen;
    } else if (lstat(path.c_str(), &st) != 0) {
      if (through_link && errno == ENOENT) ThrowDos(dos::kPathFileAccessError);
      return path;
    }
    if (!S_ISLNK(st.st_mode)) {
      target = st;
      return path;
    }
    std::string target_name(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), target_name.data(), target_name.size());
    if (length < 0) ThrowErrno(errno, HostOp::kOpenWrite);
    target_name.resize(static_cast<size_t>(length));
    path = target_name[0] == '/' ? target_name : InFolder(FolderOf(path), target_name);
    through_link = true;
  }
  ThrowErrno(ELOOP, HostOp::kOpenWrite);
}

// An upper-case 8.3 name, so that a folder on an 8.3-only file system
// takes it too; on a case-sensitive host, not a case variant of an entry.
// The first free of the few names a clean-up looks for, so that it need
// not read the folder; others only when those are all taken.
int CreateTemp(const std::string& folder, const FolderNames* names, std::string& temp_path) {
  std::optional<FolderNames> own;
  const FolderNames& taken = names != nullptr ? *names : own.emplace(folder, false);
  std::optional<std::random_device> random;
  for (uint32_t attempt = 0; attempt < kMaxAttempts; ++attempt) {
    if (attempt == kFirstTemporaryNames) random.emplace();
    const std::string name = TemporaryName(attempt < kFirstTemporaryNames ? attempt : (*random)());
    if (taken.Holds(name)) continue;
    temp_path = InFolder(folder, name);
    const int fd = open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno == EEXIST) continue;
    if (errno == ENOENT || errno == ENOTDIR) ThrowDos(dos::kPathNotFound);
    ThrowErrno(errno, HostOp::kOpenWrite);
  }
  ThrowDos(dos::kTooManyFiles);  // as DOS with a full directory
}

// The replacement gets the owner, group and mode of the file it replaces.
// An owner this process may not give is 70 and nothing is replaced: a write
// in place would keep the owner but not the promise that a crash leaves
// the old file whole. The mode is set only where it differs and may be
// refused only by a file system that has no modes of its own (FAT, where
// the owner is the same for all files and the one attribute that counts,
// read-only, is refused before this).
// The file replaced is as FollowLinks found it, a moment before the
// temporary file was made: a change made to it meanwhile by another
// process could as well have come a moment after it was looked at again.
void TakeOverAttributes(int fd, const std::optional<struct stat>& target) {
  if (!target) return;
  const struct stat& old_file = *target;
  struct stat temp;
  if (fstat(fd, &temp) != 0) return;
  if ((temp.st_uid != old_file.st_uid || temp.st_gid != old_file.st_gid) &&
      fchown(fd, old_file.st_uid, old_file.st_gid) != 0)
    ThrowErrno(errno, HostOp::kOpenWrite);
  if ((temp.st_mode & 07777) != (old_file.st_mode & 07777))
    (void)fchmod(fd, old_file.st_mode & 07777);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& host_path, Durability durability,
                       const FolderNames* folder, const std::optional<struct stat>* seen)
    : durability_(durability) {
  std::optional<struct stat> target;
  target_ = FollowLinks(host_path, target, seen);
  if (target && IsReadOnly(target->st_mode)) ThrowDos(dos::kPathFileAccessError);
  const bool same_folder = FolderOf(target_) == FolderOf(host_path);
  fd_ = CreateTemp(FolderOf(target_), same_folder ? folder : nullptr, temp_);
  try {
    TakeOverAttributes(fd_, target);
  } catch (...) {
    close(fd_);
    unlink(temp_.c_str());
    throw;
  }
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_) unlink(temp_.c_str());
}

void AtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0) ThrowDos(dos::kIllegalFunctionCall);
  const int err = WriteAll(fd_, data, size);
  if (err != 0) ThrowErrno(err, HostOp::kWrite);
}

void AtomicFile::Commit() {
  if (fd_ < 0) ThrowDos(dos::kIllegalFunctionCall);
  const bool sync = durability_ == Durability::kSynced;
  if (sync && fsync(fd_) != 0) ThrowErrno(errno, HostOp::kWrite);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && errno != EINTR) ThrowErrno(errno, HostOp::kClose);
  if (rename(temp_.c_str(), target_.c_str()) != 0) ThrowErrno(errno, HostOp::kWrite);
  committed_ = true;
  if (sync) SyncFolder(FolderOf(target_));
}

}  // namespace kavrin
