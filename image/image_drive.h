#pragma once
// Drive C: in a disk image file instead of a host folder: DOSDRIVE_C names
// the image (a FAT volume at its start, or the first FAT partition), or
// IMAGE:N for partition N of its partition table. For one run the image is
// held (see image_lock.h), the files the run may open stand in a private
// folder (see shadow_drive.h), and what the run changed goes back at the
// end.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos_fs.h"

namespace kavrin {

struct ImageSpec {
  std::string path;   // host path of the image file
  int partition = 0;  // 0: the volume at its start or the first FAT partition
};

// The image a drive's host root names: a regular file, else FILE:N (N from
// 1 to 4) when FILE is one; nullopt for a folder or anything else.
std::optional<ImageSpec> ImageSpecOf(const std::string& host_root);

class ShadowDrive;
class MtoolsVolume;
class ImageLock;

class ImageDrive {
 public:
  // files: DOS paths on drive C: (the others are left out), resolved
  // against its root. Throws ImageError.
  ImageDrive(const ImageSpec& spec, const std::vector<Text>& files);
  ~ImageDrive();
  // The folder standing in for the drive.
  const std::string& root() const;
  // The drives with C: at root(), its current folder the root.
  DosFileSystem FileSystem(const DosFileSystem& original) const;
  void WriteBack();  // ImageError

 private:
  std::unique_ptr<ImageLock> lock_;
  std::unique_ptr<MtoolsVolume> volume_;
  std::unique_ptr<ShadowDrive> shadow_;
};

// When drive C: is an image: the image drive, with DOSDRIVE_C pointed at
// its folder for the programs this one starts. nullopt when C: is a folder.
std::unique_ptr<ImageDrive> OpenImageDrive(const DosFileSystem& fs, const std::vector<Text>& files);

}  // namespace kavrin
