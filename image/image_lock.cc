#include "image/image_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "image/image_error.h"

namespace kavrin {
namespace {

// One byte far past any image's end: holding it is a run's turn. The rest
// of the file, from 0 up to it, is what an emulator locks.
constexpr off_t kTurnByte = std::numeric_limits<off_t>::max() - 1;

bool OfdLock(int fd, short type, off_t start, off_t length, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

std::string ReadSmall(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The access mode a process opened one of its descriptors with.
bool OpenForWriting(const std::string& pid, const std::string& fd) {
  std::istringstream info(ReadSmall("/proc/" + pid + "/fdinfo/" + fd));
  for (std::string key; info >> key;) {
    if (key != "flags:") continue;
    std::string octal;
    info >> octal;
    return (std::stoul(octal, nullptr, 8) & O_ACCMODE) != O_RDONLY;
  }
  return false;
}

// Whether a process holds the file open, for writing when writing_only.
bool Holds(const std::string& pid, const struct stat& image, bool writing_only) {
  const std::string folder = "/proc/" + pid + "/fd";
  DIR* fds = opendir(folder.c_str());
  if (fds == nullptr) return false;
  bool holds = false;
  while (const dirent* entry = readdir(fds)) {
    struct stat st {};
    if (entry->d_name[0] == '.' || stat((folder + "/" + entry->d_name).c_str(), &st) != 0) continue;
    if (st.st_dev != image.st_dev || st.st_ino != image.st_ino) continue;
    if (!writing_only || OpenForWriting(pid, entry->d_name)) {
      holds = true;
      break;
    }
  }
  closedir(fds);
  return holds;
}

// Whether another descriptor may have the file open for writing. The kernel
// grants a lease only when none has: a read lease (on a read-only
// descriptor) while nobody writes, a write lease (on ours for writing) while
// nobody else has the file open at all. That takes a moment, where looking
// through every process's descriptors takes milliseconds. The lease goes
// again at once; one who opens the file meanwhile waits that moment, and
// the SIGIO that tells us so is ignored. No lease (a file system without
// them, a file of another user's): maybe.
bool MaybeOpenForWriting(int fd, bool writable) {
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGIO, &ignore, &saved);
  const bool granted = fcntl(fd, F_SETLEASE, writable ? F_WRLCK : F_RDLCK) == 0;
  if (granted) fcntl(fd, F_SETLEASE, F_UNLCK);
  sigaction(SIGIO, &saved, nullptr);
  return !granted;
}

}  // namespace

std::string ProgramsHolding(const std::string& image_path, bool for_reading_too) {
  struct stat image {};
  if (stat(image_path.c_str(), &image) != 0) return "";
  std::string names;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return "";
  const std::string self = std::to_string(getpid());
  while (const dirent* entry = readdir(proc)) {
    const std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    if (!Holds(pid, image, !for_reading_too)) continue;
    std::string comm = ReadSmall("/proc/" + pid + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    names += (names.empty() ? "" : ", ") + comm + " (process " + pid + ")";
  }
  closedir(proc);
  return names;
}

ImageLock::ImageLock(const std::string& image_path, bool writable) {
  // No O_CLOEXEC: the commands the run starts inherit the locks (see above).
  fd_ = UniqueFd(open(image_path.c_str(), writable ? O_RDWR : O_RDONLY));
  if (!fd_) throw ImageError("cannot open " + image_path + ": " + std::strerror(errno));
  // A run that only reads shares its turn with others that only read.
  const short type = writable ? F_WRLCK : F_RDLCK;
  if (!OfdLock(fd(), type, kTurnByte, 1, /*wait=*/true))
    throw ImageError("cannot lock " + image_path + ": " + std::strerror(errno));
  const bool locked = OfdLock(fd(), type, 0, kTurnByte, /*wait=*/false);
  const std::string writers = MaybeOpenForWriting(fd(), writable)
                                  ? ProgramsHolding(image_path, /*for_reading_too=*/false)
                                  : "";
  if (locked && writers.empty()) return;
  const std::string holders = writers.empty() ? ProgramsHolding(image_path, true) : writers;
  throw ImageError(image_path + " is in use by " +
                   (holders.empty() ? std::string("another program, which has it locked")
                                    : holders) +
                   "; close the emulator first");
}

}  // namespace kavrin
