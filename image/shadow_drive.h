#pragma once
// A private host folder that stands in for a FAT volume during one run.
// The files the run may open are copied out of the volume (with their
// folders, where the volume has them), the run works on the folder
// unchanged, and what it changed, made or removed among those files goes
// back in one change through the journal.
//
// A file with the read-only attribute, or every file when the image may
// not be written, comes out without write bits: every writer of the
// project refuses it then, as it refuses a read-only host file.

#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dos/fd.h"
#include "image/fat_volume.h"

namespace kavrin {

class ShadowDrive {
 public:
  // Finishes or undoes what a killed run left, then copies the files out.
  // files: DOS paths from the root, upper-case 8.3 ("\WINDOWS\WIN.COM").
  // Throws ImageError.
  ShadowDrive(FatVolume& volume, const std::vector<std::string>& files, bool writable,
              const std::string& image_name);
  ~ShadowDrive();  // removes the folder
  ShadowDrive(const ShadowDrive&) = delete;
  ShadowDrive& operator=(const ShadowDrive&) = delete;

  const std::string& root() const { return root_; }
  // Writes back what changed; nothing when nothing did. ImageError when
  // the image may not be written and something changed, or when the change
  // could not be made (the volume is then as before).
  void WriteBack();

 private:
  struct Shadowed {
    std::string dos_path;
    std::string host_path;
    bool existed = false;
    // What the file was when copied out, with the image's time (mcopy -m):
    // a file replaced through a new one or written in place (an archive's
    // comment) shows a change here.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec mtime {};
    struct timespec ctime {};
    UniqueFd original;  // what was copied out, even once replaced
  };
  // A changed file against what the image holds: other bytes (or a file
  // made), the same bytes, or not known (written in place, or too large to
  // read again).
  enum class Likeness { kOther, kSame, kUnknown };
  Likeness Compare(const Shadowed& file) const;
  using Attributes = FatVolume::Attributes;
  void CopyOut(const std::vector<std::string>& files);
  Attributes CopyOutBatches(const std::vector<std::string>& files);
  void MakeShadowFolders(const std::vector<std::string>& files, const std::vector<std::string>& found);
  void MoveIntoPlace(const std::string& file);
  void Record(const std::vector<std::string>& files, const std::vector<std::string>& read_only);
  bool Changed(const Shadowed& file) const;

  FatVolume& volume_;
  bool writable_;
  std::string image_name_;
  std::string root_;
  FolderFiles present_;  // what the root and the files' folders hold, as far as known
  std::map<std::string, std::string> staged_;  // file -> where it was copied out to
  std::vector<Shadowed> files_;
};

// The folder private host folders go into: /dev/shm when it is there (no
// disk writes for what lives a run long), else $TMPDIR, else /tmp.
std::string ShadowParent();

}  // namespace kavrin
