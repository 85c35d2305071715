#include "logo/installation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "archive/tool_error.h"
#include "kavrin/catalogue/listing_reader.h"
#include "dos/atomic_file.h"
#include "dos/fd.h"
#include "dos/host_open.h"
#include "kavrin/driver/command_words.h"
#include "kavrin/run/run_state.h"

namespace kavrin {
namespace {

const Text kArchiveName = "RLE.ZIP";  // as kavrin's own messages write it

}  // namespace

std::string ReadHostFile(const std::string& host_path) {
  const UniqueFd fd(OpenPlainFile(host_path, O_RDONLY, HostOp::kOpenRead));
  std::string bytes;
  if (const int err = ReadAll(fd.get(), bytes); err != 0) ThrowErrno(err, HostOp::kRead);
  return bytes;
}

void ReplaceHostFile(const std::string& host_path, std::string_view bytes) {
  AtomicFile out(std::filesystem::absolute(host_path).string());
  out.Write(bytes.data(), bytes.size());
  out.Commit();
}

uint64_t LogoBudget(std::optional<uint64_t> override_bytes, std::optional<uint64_t> pieces_bytes) {
  if (override_bytes) return *override_bytes;
  const auto limit = static_cast<uint64_t>(SizeLimit);
  if (!pieces_bytes) return limit;
  if (*pieces_bytes >= kComProgramLimit) return 0;
  return std::min(limit, kComProgramLimit - *pieces_bytes);
}

Settings SettingsFromFolders(const std::string& windows, const std::string& logos) {
  for (const std::string* value : {&windows, &logos}) {
    if (value->find_first_of(" \t") != std::string::npos) {
      throw std::invalid_argument("a DOS path holds no spaces: " + *value);
    }
  }
  Text tail;
  if (!windows.empty()) tail += "/W=" + windows;
  if (!logos.empty()) tail += (tail.empty() ? "" : " ") + Text("/Z=") + logos;
  Settings settings;
  RunState state;
  ReadCommandLine(tail, settings, state);
  return settings;
}

ArchiveRef Installation::Archive() const {
  return FindArchive(fs_, settings_.LogoDir + kArchiveName);
}

ArchiveRef Installation::ArchiveForChange() const {
  return ArchiveForWrite(fs_, settings_.LogoDir + kArchiveName);
}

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
  return Naming("reading", dos_path, [&] { return ReadHostFile(fs_.FindExisting(dos_path)); });
}

void Installation::Replace(const Text& dos_path, const std::string& bytes) const {
  Naming("writing", dos_path, [&] { ReplaceHostFile(fs_.PathForWrite(dos_path), bytes); });
}

bool Installation::HasArchive() const {
  try {
    fs_.FindExisting(settings_.LogoDir + kArchiveName);
    return true;
  } catch (const DosError& e) {
    if (e.code() == dos::kFileNotFound) return false;
    throw;
  }
}

}  // namespace kavrin
