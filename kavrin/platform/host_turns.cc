#include "kavrin/platform/host_turns.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "dos/dos_error.h"
#include "dos/fd.h"
#include "dos/temporary_name.h"

namespace kavrin {

namespace {

using Clock = std::chrono::steady_clock;

// flock has no timed form; a run takes far longer than this to finish.
constexpr std::chrono::milliseconds kPollInterval{10};

// A folder or a file open for its lock.
struct Held {
  dev_t dev;
  ino_t ino;
  uint64_t size;  // st_size when opened: what a folder's reading would cost
  UniqueFd fd;
  bool SameAs(const Held& other) const { return dev == other.dev && ino == other.ino; }
  bool Before(const Held& other) const {
    return std::tie(dev, ino) < std::tie(other.dev, other.ino);
  }
};

// Opened without O_CLOEXEC: the commands of the run inherit the lock. A
// name that leads nowhere, or to something else than wanted, is left out.
std::optional<Held> OpenHeld(const DosFileSystem& fs, const Text& dos_path, int flags,
                             mode_t type) {
  std::string host;
  try {
    host = fs.FindExisting(dos_path);
  } catch (const DosError&) {
    return std::nullopt;
  }
  UniqueFd fd(open(host.c_str(), flags));
  struct stat st;
  if (!fd || fstat(fd.get(), &st) != 0 || (st.st_mode & S_IFMT) != type) return std::nullopt;
  return Held{st.st_dev, st.st_ino, static_cast<uint64_t>(st.st_size), std::move(fd)};
}

std::optional<Held> OpenFolder(const DosFileSystem& fs, const Text& dos_folder) {
  return OpenHeld(fs, dos_folder, O_RDONLY | O_DIRECTORY, S_IFDIR);
}

// One this run may write; nothing that would block to open (a FIFO).
std::optional<Held> OpenFile(const DosFileSystem& fs, const Text& dos_file) {
  return OpenHeld(fs, dos_file, O_RDWR | O_NONBLOCK | O_NOCTTY, S_IFREG);
}

// Adds each thing opened to list once: a second description of something
// this run locks would wait for the first one for ever.
template <typename Open>
void OpenOnce(const std::vector<Text>& dos_paths, Open open, std::vector<Held>& list) {
  for (const Text& dos_path : dos_paths) {
    std::optional<Held> opened = open(dos_path);
    if (!opened) continue;
    const bool seen = std::any_of(list.begin(), list.end(),
                                  [&](const Held& f) { return f.SameAs(*opened); });
    if (!seen) list.push_back(std::move(*opened));
  }
  std::sort(list.begin(), list.end(), [](const Held& a, const Held& b) { return a.Before(b); });
}

enum class LockResult { kHeld, kBusy, kUnsupported };

LockResult TryFlock(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::kHeld;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LockResult::kBusy : LockResult::kUnsupported;
  }
}

struct flock WholeFile(short type) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return lock;  // from 0 to the end, however far
}

// A file system that gives flock as a record lock (NFS does) makes the
// two kinds one: a command's flock would then wait for this run for ever.
bool FlockMeetsRecordLock(int fd) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  const UniqueFd probe(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!probe) return false;
  if (flock(probe.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  (void)flock(probe.get(), LOCK_UN);
  return false;
}

LockResult TryRecordLock(int fd) {
  struct flock lock = WholeFile(F_WRLCK);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) break;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES ? LockResult::kBusy : LockResult::kUnsupported;
  }
  if (!FlockMeetsRecordLock(fd)) return LockResult::kHeld;
  struct flock unlock = WholeFile(F_UNLCK);
  (void)fcntl(fd, F_OFD_SETLK, &unlock);
  return LockResult::kUnsupported;
}

// True when held, false when the file system has no locks; 70 at the
// deadline.
bool LockBy(int fd, LockResult (*try_lock)(int), Clock::time_point deadline) {
  for (;;) {
    switch (try_lock(fd)) {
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

// Whether the folder has an entry of that name; a regular file is removed.
bool RemoveIfRegular(int folder_fd, const char* name) {
  struct stat st;
  if (fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISREG(st.st_mode)) (void)unlinkat(folder_fd, name, 0);
  return true;
}

// Names are gathered first: removing entries while reading the folder may
// make the reading skip or repeat some. The held descriptor, opened just
// before and read only here, is read itself, from its start: the commands
// that inherit it for its lock never read it.
std::vector<std::string> TemporariesIn(int folder_fd) {
  std::vector<std::string> names;
  ForEachEntryOf(folder_fd, [&](std::string_view name) {
    if (IsTemporaryName(name)) names.emplace_back(name);
  });
  return names;
}

bool IsFirstTemporaryName(const std::string& name) {
  for (uint32_t number = 0; number < kFirstTemporaryNames; ++number)
    if (name == TemporaryName(number)) return true;
  return false;
}

// The writers' first names are removed; the others of the pattern only
// when all those are there, as a writer takes another name only then. The
// first names are looked up one by one where that costs less than reading
// the folder, which is then read only when they are all there.
void ClearTemporaries(const Held& held) {
  const int folder_fd = held.fd.get();
  const bool read_first = !ProbingBeatsReading(kFirstTemporaryNames, held.size);
  uint32_t present = 0;
  std::vector<std::string> others;
  if (read_first) {
    for (std::string& name : TemporariesIn(folder_fd)) {
      if (!IsFirstTemporaryName(name)) {
        others.push_back(std::move(name));
      } else if (RemoveIfRegular(folder_fd, name.c_str())) {
        ++present;
      }
    }
  } else {
    for (uint32_t number = 0; number < kFirstTemporaryNames; ++number)
      present += RemoveIfRegular(folder_fd, TemporaryName(number).c_str()) ? 1 : 0;
    if (present == kFirstTemporaryNames) others = TemporariesIn(folder_fd);
  }
  if (present < kFirstTemporaryNames) return;
  for (const std::string& name : others) RemoveIfRegular(folder_fd, name.c_str());
}

}  // namespace

HostTurns::HostTurns(const DosFileSystem& fs, std::chrono::milliseconds wait_bound)
    : fs_(fs), wait_bound_(wait_bound) {}

void HostTurns::Take(const std::vector<Text>& dos_folders, const std::vector<Text>& dos_files) {
  std::vector<Held> folders, files;
  OpenOnce(dos_folders, [&](const Text& path) { return OpenFolder(fs_, path); }, folders);
  OpenOnce(dos_files, [&](const Text& path) { return OpenFile(fs_, path); }, files);
  const Clock::time_point deadline = Clock::now() + wait_bound_;
  std::vector<const Held*> locked;
  for (const Held& folder : folders) {
    if (LockBy(folder.fd.get(), TryFlock, deadline)) locked.push_back(&folder);
  }
  for (const Held& file : files) (void)LockBy(file.fd.get(), TryRecordLock, deadline);
  for (const Held* folder : locked) ClearTemporaries(*folder);
  for (std::vector<Held>* list : {&folders, &files}) {
    for (Held& held : *list) held_.push_back(std::move(held.fd));
  }
}

}  // namespace kavrin
