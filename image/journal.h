#pragma once
// Changing several files of a FAT volume so that a kill at any moment
// leaves the change done or undone, never half done, once the next run has
// looked. Each file is replaced by a rename over the old one, which mtools
// does as two directory updates in one command; the journal says which
// renames are due, so that several files change together.
//
// The change, in order (a folder a new file goes into is made first where
// it is missing; left empty, it does no harm):
//   1. the plan, \KAVRIN.JNL (its last line carries its own CRC-32), and
//      every new file under a free temporary name in the root, in one
//      mtools command; synced;
//   2. the first file of the plan moved over its target: from here the
//      change is made; synced. That file is one whose new contents the
//      target did not hold before (a file made, or one replaced by other
//      bytes), and the plan gives its size and CRC-32: the target holding
//      them says the move was made. Where no file is such, the first is a
//      mark of a few random bytes moved to \KAVRIN.JNM;
//   3. the other files moved over their targets (or removed, for files the
//      run removed); synced;
//   4. \KAVRIN.JNL (and \KAVRIN.JNM) removed.
// The next run, before it reads anything: a plan cut short, or one whose
// first temporary file is still there, or whose first target does not hold
// the size and CRC-32 the plan gives, is undone (the temporary files are
// removed, then the plan); else the change is finished (step 3 for the
// temporary files still there, then 4).

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "image/fat_volume.h"

namespace kavrin {

inline constexpr char kJournal[] = "\\KAVRIN.JNL";
inline constexpr char kJournalMark[] = "\\KAVRIN.JNM";

// What the first target holds once it was moved.
struct FileStamp {
  uint64_t size = 0;
  uint32_t crc = 0;
  bool operator==(const FileStamp&) const = default;
};

// One file of a change: with a temporary file, a replacement (or a new
// file); without one, a removal. The first step of a plan is a
// replacement with a stamp, the others have none.
struct JournalStep {
  std::string temporary;  // DOS path in the root, or empty
  std::string target;     // DOS path
  std::optional<FileStamp> stamp;
  bool operator==(const JournalStep&) const = default;
};

// The journal's text, and back; nullopt for a text that is not a whole
// journal (cut short, its CRC wrong, its first step without a stamp). Pure.
std::string FormatJournal(const std::vector<JournalStep>& steps);
std::optional<std::vector<JournalStep>> ParseJournal(const std::string& text);

// The size and CRC-32 of a host file; nullopt when it cannot be read.
std::optional<FileStamp> StampOf(const std::string& host_path);

// Finishes or undoes what a killed run left (see above); root_files: the
// files of the root; scratch_folder: an empty host folder. Whether it
// changed anything. Throws ImageError.
bool FinishOrUndo(FatVolume& volume, const std::set<std::string>& root_files,
                  const std::string& scratch_folder);

struct FileChange {
  std::string target;     // DOS path
  std::string host_file;  // the new contents; empty to remove the target
  // Whether the target, as it is now, holds other contents or is missing
  // (so that holding these shows the move was made).
  bool differs = false;
};

// Makes the change (steps 1 to 4). When a file cannot be written (a full
// volume), the temporary files are removed again and ImageError says why:
// the volume is as before.
// present: the files of the root and of the targets' folders as they are;
// scratch_folder: an empty host folder for the plan and the files under
// their temporary names. once_written (must not throw) runs on a thread of
// its own beside the rest of the change, from when the new files are in the
// image (nothing is read from the host files after that) to its end.
void ApplyChange(FatVolume& volume, const std::vector<FileChange>& changes,
                 const FolderFiles& present, const std::string& scratch_folder,
                 const std::function<void()>& once_written = nullptr);

}  // namespace kavrin
