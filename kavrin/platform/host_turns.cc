#include "kavrin/platform/host_turns.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "dos/dos_error.h"
#include "dos/temporary_name.h"

namespace kavrin {

namespace {

using Clock = std::chrono::steady_clock;

// flock has no timed form; a run takes far longer than this to finish.
constexpr std::chrono::milliseconds kPollInterval{10};

struct Folder {
  dev_t dev;
  ino_t ino;
  UniqueFd fd;
  bool SameAs(const Folder& other) const { return dev == other.dev && ino == other.ino; }
  bool Before(const Folder& other) const {
    return std::tie(dev, ino) < std::tie(other.dev, other.ino);
  }
};

// Without O_CLOEXEC: the commands of the run inherit the lock.
std::optional<Folder> OpenFolder(const DosFileSystem& fs, const Text& dos_folder) {
  std::string host;
  try {
    host = fs.FindExisting(dos_folder);
  } catch (const DosError&) {
    return std::nullopt;
  }
  UniqueFd fd(open(host.c_str(), O_RDONLY | O_DIRECTORY));
  struct stat st;
  if (!fd || fstat(fd.get(), &st) != 0) return std::nullopt;
  return Folder{st.st_dev, st.st_ino, std::move(fd)};
}

enum class LockResult { kHeld, kBusy, kUnsupported };

LockResult TryLock(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::kHeld;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LockResult::kBusy : LockResult::kUnsupported;
  }
}

// True when held, false when the file system has no locks; 70 at the
// deadline.
bool LockBy(int fd, Clock::time_point deadline) {
  for (;;) {
    switch (TryLock(fd)) {
      case LockResult::kHeld:
        return true;
      case LockResult::kUnsupported:
        return false;
      case LockResult::kBusy:
        break;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) ThrowDos(dos::kPermissionDenied);
    std::this_thread::sleep_for(
        std::min<Clock::duration>(kPollInterval, deadline - now));
  }
}

// Names are gathered first: removing entries while reading the folder may
// make readdir skip or repeat some.
void ClearTemporaries(int folder_fd) {
  const int listing_fd = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listing_fd), closedir);
  if (!dir) {
    close(listing_fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir.get())) {
    if (IsTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      (void)unlinkat(folder_fd, name.c_str(), 0);
  }
}

}  // namespace

HostTurns::HostTurns(const DosFileSystem& fs, std::chrono::milliseconds wait_bound)
    : fs_(fs), wait_bound_(wait_bound) {}

void HostTurns::Take(const std::vector<Text>& dos_folders) {
  std::vector<Folder> folders;
  for (const Text& dos_folder : dos_folders) {
    std::optional<Folder> folder = OpenFolder(fs_, dos_folder);
    if (!folder) continue;
    // A second description of a folder this run locks would wait for the
    // first one for ever.
    const bool seen = std::any_of(folders.begin(), folders.end(),
                                  [&](const Folder& f) { return f.SameAs(*folder); });
    if (!seen) folders.push_back(std::move(*folder));
  }
  std::sort(folders.begin(), folders.end(),
            [](const Folder& a, const Folder& b) { return a.Before(b); });
  const Clock::time_point deadline = Clock::now() + wait_bound_;
  std::vector<int> locked;
  for (const Folder& folder : folders) {
    if (LockBy(folder.fd.get(), deadline)) locked.push_back(folder.fd.get());
  }
  for (const int fd : locked) ClearTemporaries(fd);
  for (Folder& folder : folders) held_.push_back(std::move(folder.fd));
}

}  // namespace kavrin
