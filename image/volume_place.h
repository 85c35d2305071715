#pragma once
// Where the FAT file system of a disk image starts. Pure: the bytes come
// through a reader, so tables of small images test every branch.
//
// Read: a FAT volume from the first byte ("superfloppy", a floppy image),
// a master boot record with FAT partitions, both also as the data part of
// a fixed VHD (a 512-byte "conectix" footer at the end). Refused, with the
// qemu-img command that converts them: qcow2, dynamic and differencing
// VHD, VMDK, VDI. Refused too: a GUID partition table, no FAT volume.

#include <cstdint>
#include <functional>
#include <string>

namespace kavrin {

// Up to size bytes at offset (fewer at the end of the file).
using ImageReader = std::function<std::string(uint64_t offset, size_t size)>;

struct VolumePlace {
  uint64_t offset = 0;  // of the FAT boot sector, in bytes
  int partition = 0;    // 1 to 4, 0 for a volume without partition table
};

// partition 0: the volume at the start, else the first FAT partition;
// 1 to 4: that entry of the partition table. image_name goes into the
// messages. Throws ImageError.
VolumePlace LocateVolume(const ImageReader& read, uint64_t file_size, int partition,
                         const std::string& image_name);

// Whether a sector is a FAT boot sector: a jump, then a BIOS parameter
// block with a sector size, cluster size and FAT count DOS accepts.
bool IsFatBootSector(const std::string& sector);

}  // namespace kavrin
