#pragma once
// Changing several files of a FAT volume so that a kill at any moment
// leaves the change done or undone, never half done, once the next run has
// looked. Each file is replaced by a rename over the old one, which mtools
// does as two directory updates in one command; the journal says which
// renames are due, so that several files change together.
//
// The change, in order, each step synced to the image (a folder a new file
// goes into is made first where it is missing; left empty, it does no harm):
//   1. the plan, written as \KAVRIN.JN$ (it ends with "END"), and every new
//      file under a free temporary name in the root, in one mtools command;
//   2. \KAVRIN.JN$ renamed \KAVRIN.JNL: the change is decided;
//   3. for every file: the new one moved over the old one (or the old one
//      removed, for a file the run removed);
//   4. \KAVRIN.JNL removed.
// The next run, before it reads anything, finishes a \KAVRIN.JNL (step 3
// again for the files whose temporary file is still there, then 4) and
// undoes a \KAVRIN.JN$ (removes the temporary files it names, or every
// file of the root with a temporary file's name when it is cut short,
// then it).

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "image/fat_volume.h"

namespace kavrin {

inline constexpr char kJournal[] = "\\KAVRIN.JNL";
inline constexpr char kJournalDraft[] = "\\KAVRIN.JN$";

// One file of a change: with a temporary file, a replacement (or a new
// file); without one, a removal.
struct JournalStep {
  std::string temporary;  // DOS path in the root, or empty
  std::string target;     // DOS path
  bool operator==(const JournalStep&) const = default;
};

// The journal's text, and back; nullopt for a text that is not a whole
// journal (a draft cut short). Pure.
std::string FormatJournal(const std::vector<JournalStep>& steps);
std::optional<std::vector<JournalStep>> ParseJournal(const std::string& text);

// Finishes or undoes what a killed run left (see above); root_files: the
// files of the root. Whether it changed anything. Throws ImageError.
bool FinishOrUndo(FatVolume& volume, const std::set<std::string>& root_files);

struct FileChange {
  std::string target;     // DOS path
  std::string host_file;  // the new contents; empty to remove the target
};

// Makes the change (steps 1 to 4). When a file cannot be written (a full
// volume), the temporary files are removed again and ImageError says why:
// the volume is as before.
// present: the files of the root and of the targets' folders as they are;
// scratch_folder: an empty host folder for the plan and the files under
// their temporary names.
// while_syncing (must not throw) runs while the new files are synced to the
// image: from then on nothing is read from the host files.
void ApplyChange(FatVolume& volume, const std::vector<FileChange>& changes,
                 const FolderFiles& present, const std::string& scratch_folder,
                 const std::function<void()>& while_syncing = nullptr);

}  // namespace kavrin
