#pragma once
// A FAT volume inside a disk image, as the shadow drive and the journal
// need it. Paths are DOS paths from the volume's root ("\WINDOWS\WIN.COM");
// names are 8.3 short names, matched in any letter case. Every operation
// that fails throws ImageError naming it, the path and the image. Each
// call is one command of the tool underneath, so callers ask for many
// files at once.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kavrin {

// Folder ("\" for the root) -> the upper-case names of its files.
using FolderFiles = std::map<std::string, std::set<std::string>>;

class FatVolume {
 public:
  virtual ~FatVolume() = default;
  // The files of each folder asked for; a missing folder is left out.
  virtual FolderFiles List(const std::vector<std::string>& folders) const = 0;
  // Copies files of any folders (no two of one name) into one host folder,
  // each under its long name where it has one. The files it did not find.
  virtual std::set<std::string> CopyOut(const std::vector<std::string>& files,
                                        const std::string& host_folder) const = 0;
  // One file to a host path.
  virtual void CopyOutAs(const std::string& file, const std::string& host_path) const = 0;
  struct Attributes {
    std::vector<std::string> read_only;  // of the files asked for
    std::set<std::string> missing;       // of the files asked for
    std::set<std::string> root;          // upper-case names in the root (long ones where given)
  };
  // Of the files asked for, those carrying the read-only attribute and
  // those not there; and what the root holds.
  virtual Attributes Look(const std::vector<std::string>& files) const = 0;
  // CopyOut(files, host_folder) and Look(look) in one go: side by side, where
  // the tool underneath lets them.
  virtual Attributes CopyOutAndLook(const std::vector<std::string>& files,
                                    const std::string& host_folder,
                                    const std::vector<std::string>& look) const {
    CopyOut(files, host_folder);
    return Look(look);
  }
  virtual std::string Read(const std::string& file) const = 0;
  // Writes host files into a folder under their own names, which no file
  // there has.
  virtual void CopyIn(const std::vector<std::string>& host_files, const std::string& folder) = 0;
  // Makes a folder that does not exist yet, in one that does.
  virtual void MakeFolder(const std::string& folder) = 0;
  // Removes files, in one command.
  virtual void Remove(const std::vector<std::string>& files) = 0;
  // Moves a file to a path in its folder or another; a file there is
  // replaced, in the same command.
  virtual void Move(const std::string& file, const std::string& target) = 0;
  // Makes what was written so far last a crash of the host.
  virtual void Sync() = 0;
};

// "\WINDOWS" for "\WINDOWS\WIN.COM", "\" for "\WIN.COM"; and the name.
std::string FolderOf(const std::string& dos_path);
std::string NameOf(const std::string& dos_path);
// Whether the listing holds the file.
bool Holds(const FolderFiles& listing, const std::string& dos_path);

}  // namespace kavrin
