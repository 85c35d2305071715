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

// The journal sits beside the file that is rewritten, a symlink's target.
std::string JournalPathFor(const std::string& host_path) {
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

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The journal's bytes; an empty string for one that is not a plain file
// or is longer than any journal, which then decodes as torn.
std::string ReadJournal(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return "";
  std::string bytes;
  try {
    const struct stat st = StatOf(fd);
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= MaxJournalSize()) {
      bytes = ReadAt(fd, static_cast<size_t>(st.st_size), 0);
    }
  } catch (const DosError&) {
    bytes.clear();
  }
  close(fd);
  return bytes;
}

void WriteJournal(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) ThrowErrno(errno, HostOp::kOpenWrite);
  try {
    WriteAt(fd, bytes.data(), bytes.size(), 0);
    Sync(fd);
  } catch (...) {
    close(fd);
    throw;
  }
  if (close(fd) != 0 && errno != EINTR) ThrowErrno(errno, HostOp::kClose);
}

void RemoveJournal(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) ThrowErrno(errno, HostOp::kDelete);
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

// The journal belongs to this file when it names its device and inode and
// the size lies where an update cut short can leave it.
bool BelongsTo(const TailChange& change, const struct stat& st) {
  const auto size = static_cast<uint64_t>(st.st_size);
  const uint64_t low = change.offset + std::min(change.old_tail.size(), change.new_tail.size());
  const uint64_t high = change.offset + std::max(change.old_tail.size(), change.new_tail.size());
  return change.device == static_cast<uint64_t>(st.st_dev) &&
         change.inode == static_cast<uint64_t>(st.st_ino) && size >= low && size <= high;
}

// Under the exclusive lock. A torn journal was never followed by a change
// to the archive, and one for another file is stale: both only go.
void Recover(int fd, const std::string& journal) {
  const DeferredSignals deferred;
  const std::optional<TailChange> change = DecodeJournal(ReadJournal(journal));
  const struct stat st = StatOf(fd);
  if (change && BelongsTo(*change, st)) {
    const auto size = static_cast<uint64_t>(st.st_size);
    const std::string at = size == change->offset + change->new_tail.size()
                               ? ReadAt(fd, change->new_tail.size(), change->offset)
                               : std::string();
    if (DecideRecovery(*change, size, at) == Recovery::kBack) {
      PutBack(fd, *change);
    } else {
      Sync(fd);
    }
  }
  RemoveJournal(journal);
}

}  // namespace

ArchiveFile::ArchiveFile(const std::string& host_path, const Text& message_name, Access access)
    : message_name_(message_name), access_(access) {
  const bool update = access == Access::kUpdate;
  Naming("opening", message_name_, [&] {
    if (update) RefuseReadOnly(host_path);
    journal_ = JournalPathFor(host_path);
    fd_ = OpenPlainFile(host_path, update ? O_RDWR : O_RDONLY,
                        update ? HostOp::kOpenWrite : HostOp::kOpenRead);
  });
  try {
    Naming("opening", message_name_, [&] {
      if (update && IsReadOnly(StatOf(fd_).st_mode)) ThrowDos(dos::kPathFileAccessError);
      Lock(fd_, update ? LOCK_EX : LOCK_SH);
    });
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

// A reader lets go of its shared lock while it recovers through a
// descriptor of its own that may write.
void ArchiveFile::RecoverIfInterrupted() {
  if (!Exists(journal_)) return;
  if (access_ == Access::kUpdate) {
    Recover(fd_, journal_);
    return;
  }
  Lock(fd_, LOCK_UN);
  const std::string archive = journal_.substr(0, journal_.size() - kJournalSuffix.size());
  const int writer = OpenPlainFile(archive, O_RDWR, HostOp::kOpenWrite);
  try {
    Lock(writer, LOCK_EX);
    if (Exists(journal_)) Recover(writer, journal_);
  } catch (...) {
    close(writer);
    throw;
  }
  close(writer);
  Lock(fd_, LOCK_SH);
}

void ArchiveFile::ReplaceTail(uint64_t offset, const std::string& new_tail, const StepHook& hook) {
  const auto step = [&](UpdateStep done) {
    if (hook) hook(done);
  };
  Naming("commenting", message_name_, [&] {
    if (access_ != Access::kUpdate) ThrowDos(dos::kIllegalFunctionCall);
    const struct stat st = StatOf(fd_);
    TailChange change;
    change.device = static_cast<uint64_t>(st.st_dev);
    change.inode = static_cast<uint64_t>(st.st_ino);
    change.offset = offset;
    change.old_tail = ReadAt(fd_, static_cast<size_t>(st.st_size) - offset, offset);
    change.new_tail = new_tail;
    if (change.old_tail == change.new_tail) return;

    const DeferredSignals deferred;
    try {
      WriteJournal(journal_, EncodeJournal(change));
      step(UpdateStep::kJournalWritten);
      SyncFolder(FolderOf(journal_));
      step(UpdateStep::kJournalSynced);
    } catch (...) {
      (void)unlink(journal_.c_str());
      throw;
    }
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
