#pragma once
// A FAT volume inside a disk image, as the shadow drive and the journal
// need it. Paths are DOS paths from the volume's root ("\WINDOWS\WIN.COM");
// names are 8.3 short names, matched in any letter case. Every operation
// that fails throws ImageError naming it, the path and the image.

#include <optional>
#include <string>
#include <vector>

namespace kavrin {

struct FatEntry {
  std::string name;  // short name, upper-case ("WIN.COM")
  bool is_folder = false;
};

class FatVolume {
 public:
  virtual ~FatVolume() = default;
  // The entries of a folder ("\" for the root), without "." and "..";
  // nullopt when the folder is missing.
  virtual std::optional<std::vector<FatEntry>> List(const std::string& folder) const = 0;
  // Of existing files, those carrying the read-only attribute.
  virtual std::vector<std::string> ReadOnly(const std::vector<std::string>& files) const = 0;
  // Copies existing files of one folder into a host folder, under their names.
  virtual void CopyOut(const std::vector<std::string>& files, const std::string& host_folder) const = 0;
  virtual std::string Read(const std::string& file) const = 0;
  // Writes a host file as a file that does not exist yet.
  virtual void CopyIn(const std::string& host_file, const std::string& file) = 0;
  virtual void Remove(const std::string& file) = 0;
  // A new name in the same folder; a file that has it is replaced.
  virtual void Rename(const std::string& file, const std::string& new_name) = 0;
  // Makes what was written so far last a crash of the host.
  virtual void Sync() = 0;
};

}  // namespace kavrin
