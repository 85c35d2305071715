#pragma once
// DOS paths over host folders: drive letters, the current directory,
// case-insensitive 8.3 names. The utility and every companion program see
// files through this one resolver.
//
// Rules, in one place:
// - '\' and '/' both separate components. "." stays, ".." goes up; ".."
//   at the root is 76, as the root has no parent entry. An empty component
//   in the middle ("A\\B") is 64; a trailing separator is ignored.
// - A component holds at most one dot and a non-empty base, else 64. It is
//   cut to 8.3 (base to 8, extension to 3) and upper-cased (a-z only).
// - A host entry matches a component when its host name, upper-cased,
//   equals the component. Host names that are not 8.3 names are not seen
//   at all: "landscape.rle" never stands for LANDSCAP.RLE, so a DOS write
//   cannot replace a long-named host file. Among case variants ("WIN.COM",
//   "win.com") the host name first in unsigned byte order wins.
// - NUL, with any extension, is the null device in any existing folder
//   ("X:\DIR\NUL" tells whether DIR exists, as on DOS).

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/text.h"

namespace kavrin {

// Drive letters to host folders. C: is the host's current folder unless
// DOSDRIVE_C names another; DOSDRIVE_<letter> (upper-case letter, non-empty
// value) maps any other letter.
class DriveMap {
 public:
  // From an environment block (as environ) and the host current folder as
  // getcwd gives it (absolute, no links, no dots).
  static DriveMap FromEnvironment(char** envp, const std::string& host_cwd);
  void Map(char letter, const std::string& host_root);
  // Host folder of a drive (upper-case letter); 68 when not mapped.
  const std::string& Root(char letter) const;
  bool IsMapped(char letter) const;
  char current_drive() const { return 'C'; }
  // "\" or "\SUB\DIR\": the host current folder's place inside drive C
  // (its root when the host folder lies outside it or when a folder on the
  // way has a host name that is not an 8.3 name).
  const Text& current_dir() const { return current_dir_; }
  void set_current_dir(const Text& dir) { current_dir_ = dir; }
  // Whether host names are UTF-8 (HostTextIsUtf8 of the environment): a
  // host name the code page can hold is then seen in code page 437, and a
  // name created from code page 437 is spelt in UTF-8.
  bool utf8_names() const { return utf8_names_; }
  void set_utf8_names(bool utf8) { utf8_names_ = utf8; }

 private:
  std::map<char, std::string> roots_;
  Text current_dir_ = "\\";
  bool utf8_names_ = false;
};

// A DOS path taken apart: drive letter, absolute components, 8.3-cut and
// upper-cased. Pure: no host access. 64 for a bad name, 68 for a drive
// letter outside A-Z, 76 for ".." above the root.
struct DosPath {
  char drive = 'C';
  std::vector<Text> components;  // from the drive's root, "." and ".." applied
  bool null_device = false;      // NUL, with any extension, in any folder
};
DosPath ParseDosPath(const Text& path, const DriveMap& drives);
// As ParseDosPath, but the last component may hold the wildcards * and ?.
DosPath ParseDosPattern(const Text& path, const DriveMap& drives);
// One component (at most one dot) cut to 8.3 as DOS cuts it
// ("LANDSCAPE.RLE" -> "LANDSCAP.RLE", "A." -> "A"); case is kept.
Text CutTo83(const Text& component);
// DOS wildcard match of an 8.3 name against an 8.3 pattern: '?' matches
// one character or none at the end of base or extension, '*' fills the
// rest of base or extension with '?'. "*" alone matches names without an
// extension; "*.*" matches all.
bool MatchesPattern(const Text& name, const Text& pattern);

// One entry of a folder as DOS sees it.
struct DosEntry {
  Text name;              // upper-case 8.3 name
  std::string host_path;  // the host entry that stands for it
  bool is_folder = false;
};

// Pure: how many host spellings a DOS name has where the host tells
// letter case apart (two for each letter a-z), 0 where they cannot all be
// listed: on a UTF-8 host, a name beyond printable ASCII, which host names
// in other bytes may spell in code page 437.
uint64_t CaseSpellings(const Text& name, bool utf8_names);
// Pure: whether that many lookups of missing names cost less than reading
// a folder whose size (st_size) is folder_bytes. A name missing under its
// own spelling is ruled out one way or the other: a folder of thousands of
// files is not read to tell that TEMP.$$$ (16 spellings) is not there.
bool ProbingBeatsReading(uint64_t lookups, uint64_t folder_bytes);

// The entries of one host folder as a DOS name's lookup for a write sees
// them, for many names written into one folder (a whole archive
// extracted), where reading the folder for each would cost in the square
// of its size: names are looked up one by one while their spellings, all
// counted, cost less than reading it, and then it is read once. Entries
// the writer adds are told with Add.
class FolderNames {
 public:
  // 76 when the folder is missing.
  FolderNames(const std::string& host_folder, bool utf8_names);
  // Of a folder known to be there, whose size (st_size) is folder_bytes.
  FolderNames(const std::string& host_folder, bool utf8_names, uint64_t folder_bytes);
  // The host entry a DOS name matches: the first of its case variants in
  // unsigned byte order, by its spelling in code page 437 or its bytes.
  std::optional<std::string> Match(const Text& wanted) const;
  // Whether an entry is this name in some letter case (its bytes as they
  // are, no code page).
  bool Holds(const Text& name) const;
  void Add(const std::string& host_name);

 private:
  bool MayLookUp(uint64_t spellings) const;
  void Load() const;
  void Remember(const std::string& host_name) const;

  std::string folder_;
  uint64_t folder_bytes_ = 0;
  bool utf8_names_;
  // What the lookups have learnt so far; read only when first needed.
  mutable uint64_t looked_up_ = 0;
  mutable std::optional<bool> keeps_case_;
  mutable bool loaded_ = false;
  mutable std::map<Text, std::string> by_dos_;
  mutable std::set<Text> upper_;
};

class DosFileSystem {
 public:
  explicit DosFileSystem(DriveMap drives) : drives_(std::move(drives)) {}
  // The drives of this process: environ and the host current folder.
  static DosFileSystem FromProcess();

  // Host path of an existing file or folder. 53 for a missing last
  // component, 76 for a missing folder, 68 for an unmapped drive, 71 when
  // the drive's host folder is missing, 64 for a bad name (wildcards too).
  // "/dev/null" for the null device.
  std::string FindExisting(const Text& dos_path) const;
  // The same, with what lstat said of the entry (stat of a drive's own
  // folder; all zero for the null device and for an entry listed but not
  // to be looked at).
  std::string FindExisting(const Text& dos_path, struct stat& seen) const;
  // The same, with nullopt where FindExisting fails with 53.
  std::optional<std::string> FindIfExists(const Text& dos_path) const;
  std::optional<std::string> FindIfExists(const Text& dos_path, struct stat& seen) const;
  // Host path to create or replace: the existing entry that matches, else
  // the folder's host path plus the upper-case 8.3 name. 76 when the folder
  // is missing; "/dev/null" for the null device.
  std::string PathForWrite(const Text& dos_path) const;
  // The same for a file in the folder whose entries names holds.
  std::string PathForWrite(const Text& dos_path, const FolderNames& names) const;
  // As PathForWrite, for a file opened where it stands and never renamed
  // over: an existing one keeps the spelling the lookup found it under,
  // which reaches the same file whatever spelling the folder lists.
  std::string PathToOpen(const Text& dos_path) const;
  // The same, with the names of its folder put in names, for a file to
  // replace through a temporary file beside it (AtomicFile takes them):
  // the folder is then read at most once for both. names stays empty for
  // a path that is a drive's folder or the null device.
  std::string PathForWrite(const Text& dos_path, std::optional<FolderNames>& names) const;
  // The entries of a folder that match the pattern's last component, in
  // order of their names; the null device and "." / ".." are not listed.
  // 76 when the folder is missing; an empty list when nothing matches.
  std::vector<DosEntry> FindMatching(const Text& dos_pattern) const;
  bool IsNullDevice(const Text& dos_path) const;
  // For messages: the host path a DOS path stands for, whether or not it
  // exists: the existing entries' host names, then the rest in upper-case
  // 8.3 form from the first missing one on. "" for a bad name or an
  // unmapped drive. Throws nothing.
  std::string HostPathOf(const Text& dos_path) const noexcept;
  // The DOS current directory as "C:\SUB" (no trailing backslash but root).
  Text CurrentDirectory() const;
  const DriveMap& drives() const { return drives_; }

  // From now on, the folders found on the way to a name, and each drive's
  // own folder, are remembered, so that the next path through them does
  // not look them up again: for a program that lives for one command line
  // and makes no folders (see HostFolder). ForgetFolders once a program it
  // started and waited for has ended: that one may have.
  void RememberFolders() { remember_ = true; }
  void ForgetFolders() const { folders_.clear(); }

 private:
  std::string HostFolder(const DosPath& path, size_t depth, struct stat* folder = nullptr) const;
  // nullopt only when must_exist and the last component is missing.
  // any_spelling: an existing entry need not be named as the folder lists it.
  std::optional<std::string> Locate(const Text& dos_path, bool must_exist,
                                    const FolderNames* names = nullptr,
                                    struct stat* seen = nullptr, bool any_spelling = false) const;
  std::optional<std::string> EntryIn(const std::string& folder, const DosPath& path,
                                     bool must_exist, const FolderNames* names,
                                     struct stat* seen, bool any_spelling = false) const;

  // A drive's own folder, checked as RequireFolder checks it (71).
  struct stat DriveFolder(char drive, const std::string& host_folder) const;

  DriveMap drives_;
  bool remember_ = false;
  // Drive letter and DOS folder ("C\WINDOWS\SYSTEM", "C" for the drive's
  // own) to the host folder and what its lookup said of it.
  mutable std::map<Text, std::pair<std::string, struct stat>> folders_;
};

}  // namespace kavrin
