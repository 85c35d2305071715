#pragma once
// The installation kavrin-logo works on, found as kavrin finds it: drive C:
// is the current folder unless DOSDRIVE_C says otherwise, and the Windows
// and logo folders are DOS paths read as kavrin reads /W= and /Z=.

#include <cstdint>
#include <optional>
#include <string>

#include "archive/tool_options.h"
#include "dos/dos_fs.h"
#include "kavrin/run/settings.h"

namespace kavrin {

// Settings from the two folder options; an empty value keeps the default.
// Throws std::invalid_argument for a value that holds a space or a tab (no
// DOS path does, and kavrin could not be given it).
Settings FolderSettings(const std::string& windows, const std::string& logos);

class Installation {
 public:
  // image: the disk image drive C: is in, when fs stands in for it ("" when
  // C: is a folder).
  Installation(const DosFileSystem& fs, Settings settings, std::string image = "")
      : fs_(fs), settings_(std::move(settings)), image_(std::move(image)) {}

  const DosFileSystem& fs() const { return fs_; }
  const Settings& settings() const { return settings_; }
  // WindowsDir + relative, e.g. "WIN.COM" or "SYSTEM\WIN.CNF".
  Text WindowsFile(const Text& relative) const { return settings_.WindowsDir + relative; }
  // RLE.ZIP as kavrin's listing command names it; FileError when missing.
  ArchiveRef Archive() const;
  // RLE.ZIP, which need not exist yet (its folder must).
  ArchiveRef ArchiveForChange() const;
  // RLE.ZIP as a DOS path, LogoDir + "RLE.ZIP", whether or not it exists.
  Text ArchiveDosPath() const;
  // False when RLE.ZIP or its folder is missing.
  bool HasArchive() const;
  // Bytes of WIN.CNF and VGALOGO.LGO together; nullopt when either is missing.
  std::optional<uint64_t> PiecesBytes() const;
  // A file's whole contents; FileError naming the DOS path (and the host
  // path, once found) when it cannot be read.
  std::string Read(const Text& dos_path) const;
  // Replaces a file whole through AtomicFile; FileError as for Read.
  void Replace(const Text& dos_path, const std::string& bytes) const;
  // Where a host path of the installation is, for people: the path, or
  // "in IMAGE" when it is a stand-in for a file in a disk image.
  std::string Shown(const std::string& host_path) const;
  // What drive C: is, for people: its host folder or its disk image.
  std::string DriveC() const;

 private:
  const DosFileSystem& fs_;
  Settings settings_;
  std::string image_;
};

}  // namespace kavrin
