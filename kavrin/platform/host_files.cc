#include "kavrin/platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "dos/dos_attributes.h"
#include "dos/dos_error.h"
#include "dos/fd.h"
#include "dos/host_open.h"
#include "kavrin/platform/line_reader.h"

namespace kavrin {

namespace {

constexpr int kMaxFileNumber = 255;

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> IdentityOf(int stat_result, const struct stat& st) {
  if (stat_result != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

std::optional<Identity> IdentityOf(const std::string& host_path) {
  struct stat st;
  return IdentityOf(stat(host_path.c_str(), &st), st);
}

std::optional<Identity> IdentityOf(int fd) {
  struct stat st;
  return IdentityOf(fstat(fd, &st), st);
}

// O_NONBLOCK stays until the first read: a file tested, or made and
// emptied (nothing is written through a number), is closed without one.
int FlagsFor(OpenMode mode) {
  switch (mode) {
    case OpenMode::kInput: return O_RDONLY | O_NONBLOCK;
    case OpenMode::kOutput: return O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK;
    case OpenMode::kAppend: return O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK;
  }
  return O_RDONLY;
}

size_t ReadSome(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(fd, buffer, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) ThrowErrno(errno, HostOp::kRead);
  }
}

// Whether the lookup that found an entry told what lstat tells of it: it
// gives nothing for one listed but not to be looked at, and a folder may be
// a drive's own, which it stat'ed.
bool LookedAt(const struct stat& seen) { return seen.st_mode != 0 && !S_ISDIR(seen.st_mode); }

// Up to count bytes of a plain file from offset from, fewer at its end.
std::string ReadUpTo(int fd, size_t count, uint64_t from) {
  std::string bytes(count, '\0');
  size_t got = 0;
  while (got < count) {
    const ssize_t n = pread(fd, bytes.data() + got, count - got, static_cast<off_t>(from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno, HostOp::kRead);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

struct HostFiles::OpenFile {
  int fd = -1;
  OpenMode mode = OpenMode::kInput;
  bool null_device = false;
  // The file the descriptor stands for, asked of it the first time another
  // open or a deletion needs it: most files are closed before that.
  bool identity_known = false;
  std::optional<Identity> identity;  // none for the null device
  const std::optional<Identity>& Stands() {
    if (!identity_known && !null_device) identity = IdentityOf(fd);
    identity_known = true;
    return identity;
  }
  std::unique_ptr<LineReader> reader;
};

HostFiles::HostFiles(const DosFileSystem& fs) : fs_(fs) {}

HostFiles::~HostFiles() {
  for (auto& [number, file] : open_) close(file->fd);
}

int HostFiles::FreeFile() {
  for (int number = 1; number <= kMaxFileNumber; ++number)
    if (open_.count(number) == 0) return number;
  ThrowDos(dos::kTooManyFiles);
}

// With nothing open but the null device, nothing need be looked at.
bool HostFiles::IsOpen(const std::string& host_path) const {
  const bool any = std::any_of(open_.begin(), open_.end(),
                               [](const auto& open) { return !open.second->null_device; });
  if (!any) return false;
  const auto identity = IdentityOf(host_path);
  if (!identity) return false;
  for (const auto& [number, file] : open_)
    if (file->Stands() == identity) return true;
  return false;
}

void HostFiles::CheckNumber(int number) const {
  if (number < 1 || number > kMaxFileNumber) ThrowDos(dos::kIllegalFunctionCall);
  if (open_.count(number) != 0) ThrowDos(dos::kFileAlreadyOpen);
}

void HostFiles::Open(const Text& dos_path, OpenMode mode, int number) {
  CheckNumber(number);
  const bool input = mode == OpenMode::kInput;
  // Nothing is renamed over a numbered file: the spelling it is found under will do.
  const std::string host = input ? fs_.FindExisting(dos_path) : fs_.PathToOpen(dos_path);
  OpenFound(host, fs_.IsNullDevice(dos_path), mode, number);
}

// As Examine, then Open: the refusal comes first, the number's checks and
// a missing file's 53 after it; the entry the lookup found is the one
// opened. Whether a replacement could keep its owner is not asked.
void HostFiles::OpenScratch(const Text& dos_path, int number) {
  if (fs_.IsNullDevice(dos_path)) ThrowDos(dos::kPathFileAccessError);
  struct stat st;
  const std::optional<std::string> found = EntryAt(dos_path, st);
  if (found) {
    if (const uint16_t code = ScratchRefusal(FactsOf(*found, st, false))) ThrowDos(code);
  }
  CheckNumber(number);
  if (!found) ThrowDos(dos::kFileNotFound);
  OpenFound(*found, false, OpenMode::kInput, number);
}

void HostFiles::OpenFound(const std::string& host, bool null_device, OpenMode mode,
                          int number) {
  const bool input = mode == OpenMode::kInput;
  // Checked before opening: opening for output would already have emptied
  // the file that is open under another number.
  if (!null_device && IsOpen(host)) ThrowDos(dos::kFileAlreadyOpen);

  auto file = std::make_unique<OpenFile>();
  file->fd = OpenPlainFile(host, FlagsFor(mode), input ? HostOp::kOpenRead : HostOp::kOpenWrite);
  file->mode = mode;
  file->null_device = null_device;
  if (input) {
    const int fd = file->fd;
    file->reader = std::make_unique<LineReader>([fd, blocking = false](char* buffer,
                                                                       size_t size) mutable {
      if (!blocking) {
        (void)fcntl(fd, F_SETFL, O_RDONLY);
        blocking = true;
      }
      return ReadSome(fd, buffer, size);
    });
  }
  open_[number] = std::move(file);
}

// Reading a number that is not open for input is a bad call, as a bad
// argument to any other function.
LineReader& HostFiles::ReaderOf(int number) {
  const auto found = open_.find(number);
  if (found == open_.end() || !found->second->reader) ThrowDos(dos::kIllegalFunctionCall);
  return *found->second->reader;
}

bool HostFiles::AtEnd(int number) { return ReaderOf(number).AtEnd(); }

Text HostFiles::ReadLine(int number) { return ReaderOf(number).ReadLine(); }

void HostFiles::ReadLine(int number, Text& line) { ReaderOf(number).ReadLine(line); }

// Closing a number that is not open does nothing, as in BASIC.
void HostFiles::Close(int number) {
  const auto found = open_.find(number);
  if (found == open_.end()) return;
  const int fd = found->second->fd;
  open_.erase(found);
  if (close(fd) != 0 && errno != EINTR) ThrowErrno(errno, HostOp::kClose);
}

// Every file is closed even when one of them fails; the first failure is
// reported.
void HostFiles::CloseAll() {
  int first_error = 0;
  for (auto& [number, file] : open_)
    if (close(file->fd) != 0 && errno != EINTR && first_error == 0) first_error = errno;
  open_.clear();
  if (first_error != 0) ThrowErrno(first_error, HostOp::kClose);
}

// As KILL: every file matching the name (wildcards allowed) goes, folders
// stay; nothing goes when one of them is open or read-only.
// A name without wildcards is one lookup: a folder of many files is not
// read for it.
void HostFiles::Delete(const Text& dos_path) {
  // Each file to go, with what lstat said of it where that is known.
  std::vector<std::pair<std::string, std::optional<struct stat>>> victims;
  if (dos_path.find_first_of("*?") == Text::npos) {
    struct stat st {}, target;
    const std::optional<std::string> host =
        fs_.IsNullDevice(dos_path) ? std::nullopt : fs_.FindIfExists(dos_path, st);
    if (host && (LookedAt(st) || lstat(host->c_str(), &st) == 0)) {
      // A link is followed to tell a folder, which is not deleted.
      const bool folder = S_ISLNK(st.st_mode)
                              ? stat(host->c_str(), &target) == 0 && S_ISDIR(target.st_mode)
                              : S_ISDIR(st.st_mode);
      if (!folder) victims.emplace_back(*host, st);
    } else if (host) {
      victims.emplace_back(*host, std::nullopt);
    }
  } else {
    for (const DosEntry& entry : fs_.FindMatching(dos_path))
      if (!entry.is_folder) victims.emplace_back(entry.host_path, std::nullopt);
  }
  if (victims.empty()) ThrowDos(dos::kFileNotFound);
  for (auto& [host, seen] : victims) {
    if (IsOpen(host)) ThrowDos(dos::kFileAlreadyOpen);
    struct stat st;
    if (seen) {
      st = *seen;
    } else if (lstat(host.c_str(), &st) != 0) {
      ThrowErrno(errno, HostOp::kDelete);
    }
    if (S_ISLNK(st.st_mode) || IsReadOnly(st.st_mode) ||
        (access(host.c_str(), W_OK) != 0 && errno == EACCES))
      ThrowDos(dos::kPathFileAccessError);
  }
  for (const auto& [host, seen] : victims)
    if (unlink(host.c_str()) != 0) ThrowErrno(errno, HostOp::kDelete);
}

FileFacts HostFiles::Examine(const Text& dos_path) {
  FileFacts facts;
  if (fs_.IsNullDevice(dos_path)) {
    facts.exists = true;  // not a plain file
    return facts;
  }
  struct stat st;
  const std::optional<std::string> found = EntryAt(dos_path, st);
  return found ? FactsOf(*found, st, true) : facts;
}

std::optional<std::string> HostFiles::EntryAt(const Text& dos_path, struct stat& st) const {
  st = {};
  const std::optional<std::string> found = fs_.FindIfExists(dos_path, st);
  if (!found || LookedAt(st)) return found;
  if (lstat(found->c_str(), &st) == 0) return found;
  if (errno == ENOENT) return std::nullopt;
  ThrowErrno(errno, HostOp::kOpenRead);
}

// From what lstat said of an entry that is there.
FileFacts HostFiles::FactsOf(const std::string& host, struct stat st, bool with_owner) const {
  FileFacts facts;
  facts.exists = true;
  if (S_ISLNK(st.st_mode)) {
    facts.link = true;
    if (stat(host.c_str(), &st) != 0) {
      facts.target_missing = true;
      return facts;
    }
  }
  facts.plain = S_ISREG(st.st_mode);
  facts.other_names = !S_ISDIR(st.st_mode) && st.st_nlink > 1;  // a folder counts its subfolders
  facts.read_only = IsReadOnly(st.st_mode);
  // The effective user never changes while the utility runs.
  if (with_owner) {
    if (!euid_) euid_ = geteuid();
    facts.owner_kept = CanGiveOwner(st.st_uid, st.st_gid, *euid_);
  }
  facts.size = static_cast<uint64_t>(st.st_size);
  facts.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return facts;
}

uint32_t HostFiles::Crc32(const Text& dos_path) {
  const UniqueFd fd(
      OpenPlainFile(fs_.FindExisting(dos_path), O_RDONLY | O_NOFOLLOW, HostOp::kOpenRead));
  uLong crc = crc32(0L, Z_NULL, 0);
  char buffer[65536];
  for (size_t got; (got = ReadSome(fd.get(), buffer, sizeof buffer)) > 0;)
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(got));
  return static_cast<uint32_t>(crc);
}

std::string HostFiles::ReadStart(const Text& dos_path, size_t count) {
  const UniqueFd fd(OpenPlainFile(fs_.FindExisting(dos_path), O_RDONLY, HostOp::kOpenRead));
  return ReadUpTo(fd.get(), count, 0);
}

std::string HostFiles::ReadEnd(const Text& dos_path, size_t count) {
  struct stat st;
  const UniqueFd fd(
      OpenPlainFile(fs_.FindExisting(dos_path), O_RDONLY, HostOp::kOpenRead, &st));
  const auto size = static_cast<uint64_t>(st.st_size);
  return ReadUpTo(fd.get(), count, size > count ? size - count : 0);
}

}  // namespace kavrin
