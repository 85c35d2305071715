#pragma once
// An archive open for reading or for an update of its tail, locked against
// our other tools meanwhile (shared to read, exclusive to update). An
// update writes the old and new tail to a journal beside the archive (its
// real name + ".KVJ", which no DOS name can reach), made new under that
// name, syncs it and the folder, rewrites the tail in place, syncs and
// removes the journal. Opening an archive first finishes an update that was
// cut short: forward when the new tail is whole in place, back to the old
// one when the tail is torn. So a crash at any moment leaves the archive
// with its old or its new tail. A journal is bound to the bytes in front of
// the tail and to the tails themselves: one the archive has moved on from
// (updated since through another name) only goes. Whatever else stands at
// the journal's name is left as it is: an update stops there, a reader
// reads the archive as it stands and says so (notice).

#include <functional>
#include <string>

#include "archive/tail_journal.h"
#include "dos/text.h"

namespace kavrin {

enum class UpdateStep { kJournalWritten, kJournalSynced, kTailWritten, kTailSynced, kDone };
// Told each step once it is done (the fault tests stop the process there).
using StepHook = std::function<void(UpdateStep)>;

class ArchiveFile {
 public:
  enum class Access { kRead, kUpdate };
  // Opens host_path (a symlink is followed); message_name names it in
  // messages. An update refuses a file without a write bit, as DOS refuses
  // a read-only file, whoever runs it. Throws FileError.
  ArchiveFile(const std::string& host_path, const Text& message_name, Access access);
  ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  int fd() const { return fd_; }
  // Lets go of the lock once a reader has read the end record and the
  // directory: no update touches the members in front of them.
  void Unlock();
  uint64_t size() const;
  // Replaces the bytes from offset to the end of the file with new_tail
  // (an update only); the journal vouches for the bytes from kept_from to
  // offset (the central directory). A failure puts the old tail back before
  // it throws FileError, or leaves the journal for the next opening to do so.
  void ReplaceTail(uint64_t kept_from, uint64_t offset, const std::string& new_tail,
                   const StepHook& hook = {});
  // What a reader found in the way at the journal's name and left there,
  // with its host path; empty when nothing.
  const std::string& notice() const { return notice_; }

 private:
  void RecoverIfInterrupted();
  bool Recover(int fd, bool may_write);
  void LeaveInTheWay(const std::string& what);

  Text message_name_;
  std::string journal_;
  std::string notice_;
  Access access_;
  int fd_ = -1;
};

}  // namespace kavrin
