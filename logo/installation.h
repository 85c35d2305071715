#pragma once
// The installation kavrin-logo works on, found as kavrin finds it: drive C:
// is the current folder unless DOSDRIVE_C says otherwise, and the Windows
// and logo folders are DOS paths read as kavrin reads /W= and /Z=.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/tool_options.h"
#include "dos/dos_fs.h"
#include "kavrin/run/settings.h"

namespace kavrin {

// The largest .COM program DOS loads: a 64 KB segment less the 256 bytes
// in front of the program.
constexpr uint64_t kComProgramLimit = 65536 - 256;

// Pure. The bytes a logo may have: override when given; else kavrin's own
// limit, and no more than fits beside the two pieces in a .COM program
// when their size is known.
uint64_t LogoBudget(std::optional<uint64_t> override_bytes, std::optional<uint64_t> pieces_bytes);

// Settings from the two folder options, as kavrin's command line sets them;
// an empty value keeps the default. Throws std::invalid_argument for a
// value that holds a space (no DOS path does, and kavrin could not be
// given it).
Settings SettingsFromFolders(const std::string& windows, const std::string& logos);

// A host file's whole contents; DosError when it cannot be read (75 for
// anything but a plain file).
std::string ReadHostFile(const std::string& host_path);

// Replaces a host file (relative to the current folder, or absolute) whole
// through AtomicFile; DosError.
void ReplaceHostFile(const std::string& host_path, std::string_view bytes);

class Installation {
 public:
  Installation(const DosFileSystem& fs, Settings settings)
      : fs_(fs), settings_(std::move(settings)) {}

  const DosFileSystem& fs() const { return fs_; }
  const Settings& settings() const { return settings_; }
  // WindowsDir + relative, e.g. "WIN.COM" or "SYSTEM\WIN.CNF".
  Text WindowsFile(const Text& relative) const { return settings_.WindowsDir + relative; }
  // RLE.ZIP as kavrin's listing command names it; ToolError when missing.
  ArchiveRef Archive() const;
  // RLE.ZIP, which need not exist yet.
  ArchiveRef ArchiveForChange() const;
  bool HasArchive() const;
  // Bytes of WIN.CNF and VGALOGO.LGO together; nullopt when either is missing.
  std::optional<uint64_t> PiecesBytes() const;
  // A file's whole contents; ToolError naming the DOS path when it cannot be read.
  std::string Read(const Text& dos_path) const;
  // Replaces a file whole through AtomicFile; ToolError naming the DOS path.
  void Replace(const Text& dos_path, const std::string& bytes) const;

 private:
  const DosFileSystem& fs_;
  Settings settings_;
};

}  // namespace kavrin
