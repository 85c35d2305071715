#include "image/image_drive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dos/dos_attributes.h"
#include "dos/dos_error.h"
#include "image/image_error.h"
#include "image/image_lock.h"
#include "image/mtools_volume.h"
#include "image/shadow_drive.h"
#include "image/volume_place.h"

namespace kavrin {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "\WINDOWS\WIN.COM" for a path on drive C:, resolved from its root; empty
// for another drive or a name DOS would refuse (the run then says so).
std::string OnDriveC(const Text& dos_path) {
  DriveMap drives;
  drives.Map('C', "/");
  try {
    const DosPath parsed = ParseDosPath(dos_path, drives);
    if (parsed.drive != 'C' || parsed.null_device || parsed.components.empty()) return "";
    std::string path;
    for (const Text& c : parsed.components) path += "\\" + c;
    return path;
  } catch (const DosError&) {
    return "";
  }
}

std::string ReadAt(int fd, uint64_t offset, size_t size) {
  std::string bytes(size, '\0');
  const ssize_t got = pread(fd, bytes.data(), size, static_cast<off_t>(offset));
  bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return bytes;
}

}  // namespace

std::optional<ImageSpec> ImageSpecOf(const std::string& host_root) {
  if (IsRegularFile(host_root)) return ImageSpec{host_root, 0};
  const size_t colon = host_root.rfind(':');
  if (colon == std::string::npos || colon + 2 != host_root.size()) return std::nullopt;
  const char n = host_root[colon + 1];
  if (n < '1' || n > '4' || !IsRegularFile(host_root.substr(0, colon))) return std::nullopt;
  return ImageSpec{host_root.substr(0, colon), n - '0'};
}

ImageDrive::ImageDrive(const ImageSpec& spec, const std::vector<Text>& files) {
  // Read-only as any DOS file is: no write bit, whoever asks.
  struct stat mode {};
  const bool writable = stat(spec.path.c_str(), &mode) == 0 && !IsReadOnly(mode.st_mode) &&
                        access(spec.path.c_str(), W_OK) == 0;
  lock_ = std::make_unique<ImageLock>(spec.path, writable);
  struct stat st {};
  fstat(lock_->fd(), &st);
  const int fd = lock_->fd();
  const VolumePlace place = LocateVolume(
      [fd](uint64_t offset, size_t size) { return ReadAt(fd, offset, size); },
      static_cast<uint64_t>(st.st_size), spec.partition, spec.path);
  volume_ = std::make_unique<MtoolsVolume>(spec.path, place.offset, fd);
  std::vector<std::string> on_c;
  for (const Text& f : files) {
    const std::string path = OnDriveC(f);
    if (!path.empty()) on_c.push_back(path);
  }
  shadow_ = std::make_unique<ShadowDrive>(*volume_, on_c, writable, spec.path);
}

ImageDrive::~ImageDrive() = default;

const std::string& ImageDrive::root() const { return shadow_->root(); }

DosFileSystem ImageDrive::FileSystem(const DosFileSystem& original) const {
  DriveMap drives = original.drives();
  drives.Map('C', root());
  drives.set_current_dir("\\");
  return DosFileSystem(drives);
}

void ImageDrive::WriteBack() { shadow_->WriteBack(); }

std::unique_ptr<ImageDrive> OpenImageDrive(const DosFileSystem& fs, const std::vector<Text>& files) {
  const std::optional<ImageSpec> spec = ImageSpecOf(fs.drives().Root('C'));
  if (!spec) return nullptr;
  auto drive = std::make_unique<ImageDrive>(*spec, files);
  setenv("DOSDRIVE_C", drive->root().c_str(), 1);
  return drive;
}

}  // namespace kavrin
