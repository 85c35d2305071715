#pragma once
// Extraction into the DOS current directory. Members are found by their
// DOS names and written under them; nothing is ever written anywhere else.
// Each member goes through a temporary file and is renamed into place only
// whole and with a correct CRC.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/tool_output.h"
#include "archive/zip_reader.h"
#include "dos/dos_fs.h"
#include "dos/text.h"

namespace kavrin {

class Extractor {
 public:
  // fs gives the current directory; each extracted name is told on
  // progress, each failure on messages after the tool's name.
  Extractor(const DosFileSystem& fs, std::string_view tool, ToolOutput& progress,
            ToolOutput& messages)
      : fs_(fs), tool_(tool), progress_(progress), messages_(messages) {}

  // Extracts each requested name (every member when names is empty) and
  // returns how many could not be extracted or were not found. An existing
  // file of the same name is replaced.
  int Extract(const ZipReader& archive, const std::vector<Text>& names);

 private:
  // One member; throws FileError, leaving no file behind. The current
  // directory's entries are read once for all the members of one Extract.
  void ExtractMember(const ZipReader& archive, uint64_t index, const Text& dos_name);
  // The host path, and what its lstat said (nullopt: nothing there).
  std::string TargetPath(const Text& dos_name, std::optional<struct stat>& seen);
  FolderNames& Folder(const Text& dos_name);

  const DosFileSystem& fs_;
  std::string tool_;
  ToolOutput& progress_;
  ToolOutput& messages_;
  std::optional<std::string> host_folder_;
  std::optional<FolderNames> folder_names_;
};

}  // namespace kavrin
