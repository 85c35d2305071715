#include "image/volume_place.h"

#include <string_view>

#include "image/image_error.h"

namespace kavrin {
namespace {

constexpr size_t kSector = 512;

uint32_t Little(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
uint32_t Big32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
bool StartsWith(const std::string& bytes, std::string_view magic, size_t at = 0) {
  return bytes.size() >= at + magic.size() && bytes.compare(at, magic.size(), magic) == 0;
}
bool PowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// The raw image beside it: "win31.qcow2" gives "win31.img".
std::string RawName(const std::string& image) {
  const size_t slash = image.rfind('/');
  const size_t dot = image.rfind('.');
  const std::string base =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? image.substr(0, dot)
                                                                               : image;
  return base + ".img" == image ? base + "-raw.img" : base + ".img";
}

std::string Convert(const std::string& image, const std::string& format) {
  return "convert it with: qemu-img convert -f " + format + " -O raw " + image + " " +
         RawName(image);
}

// Formats that keep the disk's sectors elsewhere than at their place.
void RefuseContainers(const std::string& head, const std::string& image) {
  struct Container {
    std::string_view magic;
    size_t at;
    const char* what;
    const char* format;
  };
  static constexpr Container kContainers[] = {
      {"QFI\xfb", 0, "a qcow2 image", "qcow2"},
      {"conectix", 0, "a dynamic VHD", "vpc"},
      {"KDMV", 0, "a VMDK image", "vmdk"},
      {"\x7f\x10\xda\xbe", 64, "a VDI image", "vdi"},
  };
  for (const Container& c : kContainers)
    if (StartsWith(head, c.magic, c.at))
      throw ImageError(image + " is " + c.what + ", which kavrin cannot write in place; " +
                       Convert(image, c.format));
}

// A fixed VHD is the raw disk and a footer; the other kinds have a copy of
// the footer at the start as well, but are refused here too should that
// copy be damaged.
uint64_t DataSize(const ImageReader& read, uint64_t file_size, const std::string& image) {
  if (file_size < 2 * kSector) return file_size;
  const std::string footer = read(file_size - kSector, kSector);
  if (!StartsWith(footer, "conectix") || footer.size() < 64) return file_size;
  const uint32_t disk_type = Big32(footer, 60);
  if (disk_type == 2) return file_size - kSector;
  throw ImageError(image + " is a " + (disk_type == 4 ? "differencing" : "dynamic") +
                   " VHD, which kavrin cannot write in place; " + Convert(image, "vpc"));
}

bool IsFatType(unsigned type) {
  switch (type & 0xEF) {  // 0x1x: the same types hidden
    case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E:
      return true;
    default:
      return false;
  }
}

struct Entry {
  unsigned type;
  uint64_t first_sector;
  uint64_t sectors;
};
Entry PartitionEntry(const std::string& mbr, int number) {
  const size_t at = 446 + 16 * (number - 1);
  return {static_cast<unsigned char>(mbr[at + 4]), Little(mbr, at + 8, 4), Little(mbr, at + 12, 4)};
}

bool IsPartitionTable(const std::string& mbr) {
  if (mbr.size() < kSector || !StartsWith(mbr, "\x55\xaa", 510)) return false;
  for (int n = 1; n <= 4; ++n) {
    const unsigned status = static_cast<unsigned char>(mbr[446 + 16 * (n - 1)]);
    if (status != 0 && status != 0x80) return false;
  }
  return true;
}

bool FatAt(const ImageReader& read, uint64_t offset, uint64_t data_size) {
  return offset + kSector <= data_size && IsFatBootSector(read(offset, kSector));
}

VolumePlace FromPartitionTable(const ImageReader& read, const std::string& mbr, uint64_t data_size,
                               int partition, const std::string& image) {
  for (int n = 1; n <= 4; ++n)
    if (PartitionEntry(mbr, n).type == 0xEE)
      throw ImageError(image + " has a GUID partition table; kavrin reads only the older "
                               "partition table of DOS");
  const std::string first_sector_note = " (fdisk -l " + image + " shows its partitions)";
  if (partition != 0) {
    const Entry e = PartitionEntry(mbr, partition);
    if (e.type == 0 || e.sectors == 0)
      throw ImageError(image + " has no partition " + std::to_string(partition) + first_sector_note);
    if (!FatAt(read, e.first_sector * kSector, data_size))
      throw ImageError("partition " + std::to_string(partition) + " of " + image +
                       " holds no FAT file system" + first_sector_note);
    return {e.first_sector * kSector, partition};
  }
  for (int n = 1; n <= 4; ++n) {
    const Entry e = PartitionEntry(mbr, n);
    if (IsFatType(e.type) && FatAt(read, e.first_sector * kSector, data_size))
      return {e.first_sector * kSector, n};
  }
  throw ImageError(image + " has no FAT partition" + first_sector_note);
}

}  // namespace

bool IsFatBootSector(const std::string& sector) {
  if (sector.size() < kSector) return false;
  const unsigned jump = static_cast<unsigned char>(sector[0]);
  if (jump != 0xEB && jump != 0xE9) return false;
  const uint32_t bytes_per_sector = Little(sector, 11, 2);
  const uint32_t per_cluster = Little(sector, 13, 1);
  const uint32_t reserved = Little(sector, 14, 2);
  const uint32_t fats = Little(sector, 16, 1);
  return bytes_per_sector >= 512 && bytes_per_sector <= 4096 && PowerOfTwo(bytes_per_sector) &&
         PowerOfTwo(per_cluster) && reserved >= 1 && (fats == 1 || fats == 2);
}

VolumePlace LocateVolume(const ImageReader& read, uint64_t file_size, int partition,
                         const std::string& image) {
  const std::string head = read(0, kSector);
  RefuseContainers(head, image);
  const uint64_t data_size = DataSize(read, file_size, image);
  const bool volume_at_start = IsFatBootSector(head);
  if (!volume_at_start && IsPartitionTable(head))
    return FromPartitionTable(read, head, data_size, partition, image);
  if (partition != 0)
    throw ImageError(image + " has no partition table, so no partition " +
                     std::to_string(partition));
  if (volume_at_start) return {0, 0};
  throw ImageError(image + " holds no FAT file system: neither at its start nor in a partition");
}

}  // namespace kavrin
