#pragma once
// DOS paths over host folders: drive letters, the current directory,
// case-insensitive 8.3 names. The utility and every companion program see
// files through this one resolver.

#include <map>
#include <vector>
#include <string>

#include "platform/text.h"

namespace kavrin {

// Drive letters to host folders. C: is the host's current folder unless
// DOSDRIVE_C names another; DOSDRIVE_<letter> maps any other letter.
class DriveMap {
 public:
  // From an environment block (as environ) and the host current folder.
  static DriveMap FromEnvironment(char** envp, const std::string& host_cwd);
  void Map(char letter, const std::string& host_root);
  // Host folder of a drive (upper-case letter); 68 when not mapped.
  const std::string& Root(char letter) const;
  bool IsMapped(char letter) const;
  char current_drive() const { return 'C'; }
  // "\" or "\SUB\DIR\": the host current folder's place inside drive C
  // (its root when the host folder lies outside it).
  const Text& current_dir() const { return current_dir_; }
  void set_current_dir(const Text& dir) { current_dir_ = dir; }

 private:
  std::map<char, std::string> roots_;
  Text current_dir_ = "\\";
};

// A DOS path taken apart: drive letter, absolute components, 8.3-cut and
// upper-cased. Pure: no host access. 64 for a bad character, 68 for a
// drive letter outside A-Z.
struct DosPath {
  char drive = 'C';
  std::vector<Text> components;  // from the drive's root, "." and ".." applied
  bool null_device = false;      // NUL, with any extension, in any folder
};
DosPath ParseDosPath(const Text& path, const DriveMap& drives);
// One component cut to 8.3 as DOS cuts it ("LANDSCAPE.RLE" -> "LANDSCAP.RLE").
Text CutTo83(const Text& component);

class DosFileSystem {
 public:
  explicit DosFileSystem(DriveMap drives) : drives_(std::move(drives)) {}
  // The drives of this process: environ and the host current folder.
  static DosFileSystem FromProcess();

  // Host path of an existing file or folder. 53 for a missing last
  // component, 76 for a missing folder, 68 for an unmapped drive, 64 for a
  // bad name. Host names are matched without regard to case; where several
  // match, the one that sorts first in byte order wins.
  std::string FindExisting(const Text& dos_path) const;
  // Host path to create or replace: the existing entry that matches, else
  // the folder's host path plus the upper-case 8.3 name. 76 when the folder
  // is missing; "/dev/null" for the null device.
  std::string PathForWrite(const Text& dos_path) const;
  bool IsNullDevice(const Text& dos_path) const;
  // The DOS current directory as "C:\SUB" (no trailing backslash but root).
  Text CurrentDirectory() const;
  const DriveMap& drives() const { return drives_; }

 private:
  DriveMap drives_;
};

}  // namespace kavrin
