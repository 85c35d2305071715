#include "archive/archive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "archive/file_io.h"
#include "dos/deferred_signals.h"
#include "dos/dos_attributes.h"
#include "dos/fd.h"
#include "dos/file_error.h"
#include "dos/host_open.h"

namespace kavrin {
namespace {

constexpr std::string_view kJournalSuffix = ".KVJ";
constexpr size_t kCrcPiece = 1 << 16;

// The journal sits beside the file that is rewritten, a symlink's target.
// An absolute path to a file that is no link already names its folder,
// links in the folders above or not: one call where resolving the whole
// path asks about every folder on the way.
std::string JournalPathFor(const std::string& host_path) {
  char ignored;
  if (!host_path.empty() && host_path[0] == '/' &&
      readlink(host_path.c_str(), &ignored, 1) < 0 && errno == EINVAL) {
    return host_path + std::string(kJournalSuffix);
  }
  char* real = realpath(host_path.c_str(), nullptr);
  if (real == nullptr) ThrowErrno(errno, HostOp::kOpenRead);
  std::string path(real);
  free(real);
  return path + std::string(kJournalSuffix);
}

// The folder of an absolute path.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

void Lock(int fd, int how) {
  while (flock(fd, how) != 0) {
    if (errno != EINTR) ThrowErrno(errno, HostOp::kRead);
  }
}

void Sync(int fd) {
  if (fsync(fd) != 0) ThrowErrno(errno, HostOp::kWrite);
}

void Truncate(int fd, uint64_t size) {
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) ThrowErrno(errno, HostOp::kWrite);
}

struct stat StatOf(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) ThrowErrno(errno, HostOp::kRead);
  return st;
}

// What stands at the journal's name: nothing, a journal of ours (whole,
// or torn by a crash while it was written), or something else, which is
// never written to or removed.
struct JournalLook {
  enum class Kind { kNone, kTorn, kWhole, kInTheWay } kind = Kind::kNone;
  std::optional<TailChange> change;
  std::string what;  // what is in the way
};

JournalLook InTheWay(std::string what) {
  return {JournalLook::Kind::kInTheWay, std::nullopt, std::move(what)};
}

JournalLook LookAtJournal(const std::string& path) {
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    if (errno == ENOENT) return {};
    return InTheWay(errno == ELOOP ? "a symbolic link"
                                   : DosErrorName(DosCodeFromErrno(errno, HostOp::kOpenRead)));
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return InTheWay(DosErrorName(dos::kDeviceIoError));
  if (S_ISDIR(st.st_mode)) return InTheWay("a folder");
  if (!S_ISREG(st.st_mode)) return InTheWay("not a plain file");
  // We make a journal under this one name; a second one was put there.
  if (st.st_nlink != 1) return InTheWay("a file with other names");
  if (static_cast<uint64_t>(st.st_size) > MaxJournalSize()) return InTheWay("not a journal");
  std::string bytes;
  try {
    bytes = ReadAt(fd.get(), static_cast<size_t>(st.st_size), 0);
  } catch (const DosError& e) {
    return InTheWay(DosErrorName(e.code()));
  }
  if (!MayBeJournal(bytes)) return InTheWay("not a journal");
  std::optional<TailChange> change = DecodeJournal(bytes);
  if (!change) return {JournalLook::Kind::kTorn, std::nullopt, ""};
  return {JournalLook::Kind::kWhole, std::move(change), ""};
}

// Only ever under a name this call makes: false, and nothing written, when
// anything stands there (a link planted since the opening looked).
bool WriteJournal(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) return false;
  if (fd < 0) ThrowErrno(errno, HostOp::kOpenWrite);
  try {
    WriteAt(fd, bytes.data(), bytes.size(), 0);
    Sync(fd);
  } catch (...) {
    close(fd);
    (void)unlink(path.c_str());
    throw;
  }
  if (close(fd) != 0 && errno != EINTR) {
    (void)unlink(path.c_str());
    ThrowErrno(errno, HostOp::kClose);
  }
  return true;
}

void RemoveJournal(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno(errno, HostOp::kDelete);
}

// A piece at a time through one buffer: the bytes it vouches for are a
// central directory, which grows with the members.
uint32_t CrcOf(int fd, uint64_t from, uint64_t to) {
  uint32_t crc = 0;
  std::string piece(static_cast<size_t>(std::min<uint64_t>(kCrcPiece, to - from)), '\0');
  for (uint64_t at = from; at < to;) {
    const auto length = static_cast<size_t>(std::min<uint64_t>(piece.size(), to - at));
    ReadAt(fd, piece.data(), length, at);
    crc = Crc32(std::string_view(piece).substr(0, length), crc);
    at += length;
  }
  return crc;
}

// What the journal calls for, read from the archive as it is now.
Recovery Assess(int fd, const TailChange& change) {
  const struct stat st = StatOf(fd);
  if (change.device != static_cast<uint64_t>(st.st_dev) ||
      change.inode != static_cast<uint64_t>(st.st_ino)) {
    return Recovery::kDiscard;  // the archive was replaced since
  }
  // No tail of ours or of a later update is longer than an end record and
  // the longest comment.
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size < change.offset || size - change.offset > MaxTailSize()) return Recovery::kMisfit;
  const std::string tail = ReadAt(fd, size - change.offset, change.offset);
  return DecideRecovery(change, size, CrcOf(fd, change.kept_from, change.offset), tail);
}

// Only what differs is written: a write refused before it changed a byte
// (a file-size limit below the archive's end) leaves nothing to put back,
// and putting it back must not be refused in the same way.
void PutBack(int fd, const TailChange& change) {
  const uint64_t old_size = change.offset + change.old_tail.size();
  const auto size = static_cast<uint64_t>(StatOf(fd).st_size);
  if (size < old_size ||
      ReadAt(fd, change.old_tail.size(), change.offset) != change.old_tail) {
    WriteAt(fd, change.old_tail.data(), change.old_tail.size(), change.offset);
  }
  if (size != old_size) Truncate(fd, old_size);
  Sync(fd);
}

}  // namespace

ArchiveFile::ArchiveFile(const std::string& host_path, const Text& message_name, Access access)
    : message_name_(message_name), access_(access) {
  const bool update = access == Access::kUpdate;
  const int flags = update ? O_RDWR : O_RDONLY;
  const HostOp op = update ? HostOp::kOpenWrite : HostOp::kOpenRead;
  Naming("opening", message_name_, [&] {
    // Opened as no link, an absolute path names the journal's folder as it
    // stands; a writer is refused a read-only file by the open itself.
    // Anything else (a link, a failure) goes the long way, which tells
    // what is wrong as it always has.
    if (!host_path.empty() && host_path[0] == '/') {
      try {
        fd_ = OpenPlainFile(host_path, flags | O_NOFOLLOW, op);
        journal_ = host_path + std::string(kJournalSuffix);
        return;
      } catch (const DosError&) {
      }
    }
    if (update) RefuseReadOnly(host_path);
    journal_ = JournalPathFor(host_path);
    fd_ = OpenPlainFile(host_path, flags, op);
  });
  try {
    Naming("opening", message_name_, [&] { Lock(fd_, update ? LOCK_EX : LOCK_SH); });
    Naming("recovering", message_name_, [&] { RecoverIfInterrupted(); });
  } catch (...) {
    close(fd_);
    throw;
  }
}

ArchiveFile::~ArchiveFile() { close(fd_); }

void ArchiveFile::Unlock() {
  Naming("reading", message_name_, [&] { Lock(fd_, LOCK_UN); });
}

uint64_t ArchiveFile::size() const { return static_cast<uint64_t>(StatOf(fd_).st_size); }

// An update cannot go on past what is in the way (its own journal goes
// there); a reader reads the archive as it stands and says so.
void ArchiveFile::LeaveInTheWay(const std::string& what) {
  const std::string text = journal_ + " is in the way: " + what + " -- left as it is";
  if (access_ == Access::kUpdate) throw FileError("recovering", message_name_, text);
  notice_ = "reading " + std::string(message_name_) + ": " + text;
}

// Under the lock: no update of this file runs meanwhile, whatever its name.
// False when putting the old tail back needs a descriptor that may write.
bool ArchiveFile::Recover(int fd, bool may_write) {
  const JournalLook look = LookAtJournal(journal_);
  if (look.kind == JournalLook::Kind::kNone) return true;
  if (look.kind == JournalLook::Kind::kInTheWay) {
    LeaveInTheWay(look.what);
    return true;
  }
  // A torn journal was never followed by a change to the archive.
  if (look.kind == JournalLook::Kind::kWhole) {
    const DeferredSignals deferred;
    switch (Assess(fd, *look.change)) {
      case Recovery::kMisfit:
        LeaveInTheWay("a journal that does not fit " + std::string(message_name_));
        return true;
      case Recovery::kForward:
        Sync(fd);
        break;
      case Recovery::kBack:
        if (!may_write) return false;
        PutBack(fd, *look.change);
        break;
      case Recovery::kDiscard:
        break;
    }
  }
  try {
    RemoveJournal(journal_);
  } catch (const DosError& e) {
    LeaveInTheWay("a journal that cannot be removed: " + DosErrorName(e.code()));
  }
  return true;
}

// A reader lets go of its shared lock while it recovers through a
// descriptor of its own that may write; a read-only archive is read as it
// stands.
void ArchiveFile::RecoverIfInterrupted() {
  if (Recover(fd_, access_ == Access::kUpdate)) return;
  if (IsReadOnly(StatOf(fd_).st_mode)) {
    LeaveInTheWay("a journal that cannot be applied to a read-only " +
                  std::string(message_name_));
    return;
  }
  Lock(fd_, LOCK_UN);
  const std::string archive = journal_.substr(0, journal_.size() - kJournalSuffix.size());
  try {
    const UniqueFd writer(OpenPlainFile(archive, O_RDWR, HostOp::kOpenWrite));
    Lock(writer.get(), LOCK_EX);
    Recover(writer.get(), true);
  } catch (const DosError& e) {
    LeaveInTheWay("a journal that cannot be applied: " + DosErrorName(e.code()));
  }
  Lock(fd_, LOCK_SH);
}

void ArchiveFile::ReplaceTail(uint64_t kept_from, uint64_t offset, const std::string& new_tail,
                              const StepHook& hook) {
  const auto step = [&](UpdateStep done) {
    if (hook) hook(done);
  };
  Naming("commenting", message_name_, [&] {
    if (access_ != Access::kUpdate || kept_from > offset) ThrowDos(dos::kIllegalFunctionCall);
    const struct stat st = StatOf(fd_);
    const auto size = static_cast<uint64_t>(st.st_size);
    if (offset > size) ThrowDos(dos::kIllegalFunctionCall);
    TailChange change;
    change.device = static_cast<uint64_t>(st.st_dev);
    change.inode = static_cast<uint64_t>(st.st_ino);
    change.kept_from = kept_from;
    change.kept_crc = CrcOf(fd_, kept_from, offset);
    change.offset = offset;
    change.old_tail = ReadAt(fd_, static_cast<size_t>(size - offset), offset);
    change.new_tail = new_tail;
    if (change.old_tail == change.new_tail) return;

    const DeferredSignals deferred;
    if (!WriteJournal(journal_, EncodeJournal(change))) {
      throw FileError("commenting", message_name_, journal_ + " is in the way -- left as it is");
    }
    step(UpdateStep::kJournalWritten);
    try {
      SyncFolder(FolderOf(journal_));
    } catch (...) {
      (void)unlink(journal_.c_str());
      throw;
    }
    step(UpdateStep::kJournalSynced);
    try {
      WriteAt(fd_, new_tail.data(), new_tail.size(), offset);
      Truncate(fd_, offset + new_tail.size());
      step(UpdateStep::kTailWritten);
      Sync(fd_);
      step(UpdateStep::kTailSynced);
    } catch (...) {
      // Shrinking back to the old tail needs no new space; should even that
      // fail, the journal stays for the next opening.
      try {
        PutBack(fd_, change);
        RemoveJournal(journal_);
      } catch (const DosError&) {
      }
      throw;
    }
    // Should the removal be lost in a crash, the next opening finds the new
    // tail whole and only removes the journal again.
    (void)unlink(journal_.c_str());
    step(UpdateStep::kDone);
  });
}

}  // namespace kavrin
