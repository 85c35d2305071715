#include "logo/installation.h"

#include <sys/stat.h>

#include <stdexcept>

#include "dos/file_error.h"
#include "kavrin/run/folders.h"
#include "logo/host_file.h"

namespace kavrin {
namespace {

const Text kArchiveName = "RLE.ZIP";  // as kavrin's own messages write it

}  // namespace

Settings FolderSettings(const std::string& windows, const std::string& logos) {
  for (const std::string* value : {&windows, &logos}) {
    if (value->find_first_of(" \t") != std::string::npos) {
      throw std::invalid_argument("a DOS path holds no spaces: " + *value);
    }
  }
  return SettingsForFolders(windows, logos);
}

ArchiveRef Installation::Archive() const {
  return FindArchive(fs_, ArchiveDosPath());
}

ArchiveRef Installation::ArchiveForChange() const {
  return ArchiveForWrite(fs_, ArchiveDosPath());
}

Text Installation::ArchiveDosPath() const { return settings_.LogoDir + kArchiveName; }

std::optional<uint64_t> Installation::PiecesBytes() const {
  uint64_t total = 0;
  for (const Text& piece : {Text("SYSTEM\\WIN.CNF"), Text("SYSTEM\\VGALOGO.LGO")}) {
    try {
      struct stat st;
      if (stat(fs_.FindExisting(WindowsFile(piece)).c_str(), &st) != 0) return std::nullopt;
      total += static_cast<uint64_t>(st.st_size);
    } catch (const DosError&) {
      return std::nullopt;
    }
  }
  return total;
}

std::string Installation::Read(const Text& dos_path) const {
  const std::string host = Naming("reading", dos_path, [&] { return fs_.FindExisting(dos_path); });
  return Naming("reading", dos_path, host, [&] { return ReadHostFile(host); });
}

void Installation::Replace(const Text& dos_path, const std::string& bytes) const {
  const std::string host = Naming("writing", dos_path, [&] { return fs_.PathForWrite(dos_path); });
  Naming("writing", dos_path, host, [&] { ReplaceHostFile(host, bytes); });
}

std::string Installation::Shown(const std::string& host_path) const {
  return image_.empty() ? host_path : "in " + image_;
}

std::string Installation::DriveC() const {
  return image_.empty() ? fs_.drives().Root('C') : "the disk image " + image_;
}

bool Installation::HasArchive() const {
  try {
    fs_.FindExisting(ArchiveDosPath());
    return true;
  } catch (const DosError& e) {
    if (e.code() == dos::kFileNotFound || e.code() == dos::kPathNotFound) return false;
    throw;
  }
}

}  // namespace kavrin
