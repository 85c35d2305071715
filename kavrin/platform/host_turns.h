#pragma once
// Turns through the host's advisory locks: flock on each folder itself and
// an open file description lock on each file, so that no lock file is ever
// made, replaced or left in the user's folders, and the kernel lets go of a
// lock when its holder dies.

#include <chrono>
#include <vector>

#include "dos/dos_fs.h"
#include "dos/fd.h"
#include "kavrin/platform/turns.h"

namespace kavrin {

// How long a run waits for the one before it. A run takes well under a
// second; a slow disk image or a big archive may make it some seconds.
// Past a minute the other run is stuck, and a start-up script must go on.
constexpr std::chrono::milliseconds kTurnWaitBound{60'000};

class HostTurns : public Turns {
 public:
  // fs must outlive the object.
  explicit HostTurns(const DosFileSystem& fs,
                     std::chrono::milliseconds wait_bound = kTurnWaitBound);

  // Folders are locked in the order of their identity (device, inode), then
  // files in theirs, so that two runs that share several cannot each hold
  // one the other waits for. A folder whose file system has no locks is
  // used unlocked and not cleared. A file is locked with F_OFD_SETLK, which
  // the archive tools' own flock on it (in the commands of this very run)
  // never meets; where the file system makes the two one lock (NFS), the
  // file is left unlocked. The lock descriptors are handed on to the
  // commands the run starts: a command that outlives a killed run still
  // holds the turn until it ends. Clearing removes regular files named as
  // TemporaryName gives, never through a link; a file it cannot remove
  // stays. It looks up the writers' first names one by one and reads the
  // folder for the others only when those are all there.
  void Take(const std::vector<Text>& dos_folders, const std::vector<Text>& dos_files) override;

 private:
  const DosFileSystem& fs_;
  std::chrono::milliseconds wait_bound_;
  std::vector<UniqueFd> held_;
};

}  // namespace kavrin
