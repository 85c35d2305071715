#pragma once
// Replacing a file whole or not at all: a temporary file in the same folder,
// fsync, rename. A crash or a full disk leaves the old file as it was. The
// temporary file has an upper-case 8.3 name that no entry of the folder has
// in any letter case, the first free of "~KV00000.TMP" to "~KV0000F.TMP"
// (dos/temporary_name.h), found without reading a big folder. A hang-up, interrupt or terminate
// signal that arrives meanwhile ends the process only once the temporary
// file is renamed or removed.

#include <cstddef>
#include <optional>
#include <string>

#include "dos/deferred_signals.h"
#include "dos/dos_fs.h"

namespace kavrin {

class AtomicFile {
 public:
  // kUnsynced leaves out both syncs, for a file that does not outlive the
  // run: a kill still leaves the old file or the new one, a crash of the
  // host may leave the new one short.
  enum class Durability { kSynced, kUnsynced };
  // host_path is the file to replace. A symlink is followed to its target
  // when that exists; a dangling one is 75, and so is a read-only target
  // (no write bit, whoever asks). The replacement keeps the old file's
  // owner, group and mode; an owner this process may not give is 70. A
  // file with several hard links is replaced under this name only: its
  // other names keep the old bytes. 76 for a missing folder. Throws
  // DosError.
  // folder, when given, holds the entries of host_path's folder (read once
  // for many files written there), so that finding a free temporary name
  // does not read the folder again; it is not used where a link leads to
  // another folder.
  // seen, given by a caller that has just looked at host_path itself, is
  // what its lstat said (nullopt: nothing there), which stands for the
  // first look at the name.
  explicit AtomicFile(const std::string& host_path, Durability durability = Durability::kSynced,
                      const FolderNames* folder = nullptr,
                      const std::optional<struct stat>* seen = nullptr);
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(const void* data, size_t size);  // 61 on a full disk
  int fd() const { return fd_; }               // for copy_file_range and the like
  // fsync, rename over the target, fsync the folder. Write or Commit after
  // Commit is 5.
  void Commit();

 private:
  DeferredSignals deferred_;  // first in, last out: outlives the temporary file
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
  Durability durability_;
};

}  // namespace kavrin
