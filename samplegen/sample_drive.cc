#include "samplegen/sample_drive.h"

#include <fcntl.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "dos/dos_error.h"
#include "dos/dos_fs.h"
#include "dos/fd.h"
#include "rle/rle_encoder.h"
#include "samplegen/stand_in_pieces.h"

namespace kavrin {
namespace {

namespace fs = std::filesystem;

// A fixed stamp (1992-04-06 12:00) keeps the archive the same on every run.
constexpr uint16_t kDosDate = (1992 - 1980) << 9 | 4 << 5 | 6;
constexpr uint16_t kDosTime = 12 << 11;

// The files of a sample drive, as DOS paths below its root.
constexpr const char* kDriveFiles[] = {"WINDOWS\\SYSTEM\\WIN.CNF", "WINDOWS\\SYSTEM\\VGALOGO.LGO",
                                       "WINDOWS\\WIN.COM", "WINDOWS\\RLE\\RLE.ZIP"};

// The host path that stands for name in folder as DOS sees it; "" when
// there is none (or no folder).
std::string FoundAsDos(const fs::path& folder, const std::string& name) {
  DriveMap drives;
  drives.Map('C', folder.string());
  try {
    return DosFileSystem(drives).FindIfExists("C:\\" + name).value_or("");
  } catch (const DosError&) {
    return "";  // a folder on the way is missing, or the drive itself
  }
}

// Created new, so that a file that came meanwhile is never replaced.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  const UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
  if (const int err = WriteAll(fd.get(), bytes.data(), bytes.size()); err != 0) {
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(err));
  }
}

std::vector<uint8_t> Concatenate(const std::vector<std::vector<uint8_t>>& parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

[[noreturn]] void ThrowZipError(zip_t* archive, const std::string& what) {
  throw std::runtime_error(what + ": " + zip_strerror(archive));
}

void AddMember(zip_t* archive, const LogoFile& logo) {
  // The buffer must outlive zip_close, which is when libzip reads it.
  zip_source_t* source = zip_source_buffer(archive, logo.bytes.data(), logo.bytes.size(), 0);
  if (source == nullptr) ThrowZipError(archive, "cannot add " + logo.name);
  const zip_int64_t index = zip_file_add(archive, logo.name.c_str(), source, ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(source);
    ThrowZipError(archive, "cannot add " + logo.name);
  }
  if (zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 9) < 0 ||
      zip_file_set_dostime(archive, index, kDosTime, kDosDate, 0) < 0) {
    ThrowZipError(archive, "cannot set up " + logo.name);
  }
}

void WriteArchive(const fs::path& path, const std::vector<LogoFile>& logos,
                  const std::string& comment) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (archive == nullptr) {
    zip_error_t details;
    zip_error_init_with_code(&details, error);
    const std::string message = zip_error_strerror(&details);
    zip_error_fini(&details);
    throw std::runtime_error("cannot create " + path.string() + ": " + message);
  }
  try {
    for (const LogoFile& logo : logos) AddMember(archive, logo);
    if (zip_set_archive_comment(archive, comment.data(), comment.size()) < 0)
      ThrowZipError(archive, "cannot set the comment of " + path.string());
  } catch (...) {
    zip_discard(archive);
    throw;
  }
  if (zip_close(archive) < 0) {
    const std::string message = zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error("cannot write " + path.string() + ": " + message);
  }
}

}  // namespace

std::string DriveInTheWay(const fs::path& dir) {
  for (const char* file : kDriveFiles) {
    if (std::string found = FoundAsDos(dir, file); !found.empty()) return found;
  }
  return FoundAsDos(dir, "WINDOWS");
}

std::string LogoFileInTheWay(const fs::path& dir, const std::vector<LogoFile>& logos) {
  for (const LogoFile& logo : logos) {
    if (std::string found = FoundAsDos(dir, logo.name); !found.empty()) return found;
  }
  return "";
}

std::vector<LogoFile> EncodeLogos(const std::vector<SamplePicture>& pictures) {
  std::vector<LogoFile> logos;
  for (const SamplePicture& sample : pictures) {
    LogoFile logo{sample.name, EncodeRle(sample.picture)};
    if (logo.bytes.size() > kMaxLogoBytes) {
      throw std::runtime_error(logo.name + " takes " + std::to_string(logo.bytes.size()) +
                               " bytes, over the limit of " + std::to_string(kMaxLogoBytes));
    }
    logos.push_back(std::move(logo));
  }
  return logos;
}

void WriteSampleDrive(const fs::path& dir, const std::vector<LogoFile>& logos) {
  if (logos.empty()) throw std::runtime_error("no pictures for the sample drive");
  const fs::path windows = dir / "WINDOWS";
  fs::create_directories(windows / "SYSTEM");
  fs::create_directories(windows / "RLE");
  const std::vector<uint8_t> loader = StandInLoader();
  const std::vector<uint8_t> logo_routine = StandInLogoRoutine();
  WriteFile(windows / "SYSTEM" / "WIN.CNF", loader);
  WriteFile(windows / "SYSTEM" / "VGALOGO.LGO", logo_routine);
  WriteFile(windows / "WIN.COM", Concatenate({loader, logo_routine, logos.front().bytes}));
  // The comment names the picture WIN.COM holds, as after a run that
  // installed it: the next run moves on to the second.
  WriteArchive(windows / "RLE" / "RLE.ZIP", logos, logos.front().name);
}

void WriteLogoFiles(const fs::path& dir, const std::vector<LogoFile>& logos) {
  fs::create_directories(dir);
  for (const LogoFile& logo : logos) WriteFile(dir / logo.name, logo.bytes);
}

}  // namespace kavrin
