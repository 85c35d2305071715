#pragma once
// Test support: disk images as emulators keep them, made by the real tools
// (mkfs.fat, sfdisk, mtools), and looking into them with mtools and
// fsck.fat.

#include <cstdint>
#include <string>

#include "testing/temp_drive.h"

namespace kavrin::testing {

enum class ImageKind {
  kFloppy,       // a 1.44 MB FAT12 floppy image, no partition table
  kFat16Disk,    // a partition table, one FAT16 partition at sector 63
  kFat32,        // a FAT32 volume from the first byte
  kFixedVhd,     // kFat16Disk and a fixed VHD's 512-byte footer
};
const char* KindName(ImageKind kind);

struct DiskImage {
  std::string path;
  uint64_t offset = 0;  // of the FAT volume
  // The geometry of the partitioned kinds, for DOSBox's imgmount.
  int cylinders = 0, heads = 0, sectors = 0;
  std::string Drive() const;  // "'PATH@@OFFSET'" for mtools' -i
};

// An image of the kind at scratch/name holding the files below folder
// (drive C: as a host folder). Throws when a tool fails.
DiskImage MakeDiskImage(const TempDrive& scratch, const std::string& name, ImageKind kind,
                        const std::string& folder);

// A file of the image ("WINDOWS/WIN.COM"), "" when missing.
std::string ReadFromImage(const DiskImage& image, const std::string& path);
// Every path of the image, one a line, as `mdir -/ -b -a` lists them.
std::string ImageListing(const DiskImage& image);
// fsck.fat -n's report on the volume, empty when it finds nothing wrong.
std::string FsckProblems(const DiskImage& image);

}  // namespace kavrin::testing
