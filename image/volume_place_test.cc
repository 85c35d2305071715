/*
 * Checks which FAT volume LocateVolume finds in a disk image, which images it refuses and in what
 * words, and which sectors IsFatBootSector accepts. Small builders fill 512-byte sectors,
 * SmallImage lays them out at byte offsets, and a lambda over its Read serves as the ImageReader,
 * so no image file is needed. One table lists images with the expected offset and partition
 * number, a second lists images with a piece of the expected error message. The boot sector check
 * is tested on its own by spoiling one byte of a good sector at a time.
 */
#include "image/volume_place.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>
#include <string>

#include "image/image_error.h"

namespace kavrin {
namespace {

// An image as sectors at byte offsets; everything else reads as zeros.
struct SmallImage {
  // Byte offset and contents; where two overlap, the later one in the list wins, as Read copies
  // them in order.
  std::vector<std::pair<uint64_t, std::string>> sectors;
  // 64 sectors, 32768 bytes. kEnd below repeats this number, and the VHD cases place their footer
  // by it, so the two must stay equal.
  uint64_t size = 64 * 512;
  std::string Read(uint64_t offset, size_t n) const {
    // Reads are cut at the end as ImageReader promises: 512 bytes asked for at 32512 give 256, and
    // at or past the end an empty string. The comparison with size comes first because size -
    // offset is unsigned and would wrap.
    std::string bytes(offset >= size ? 0 : std::min<uint64_t>(n, size - offset), '\0');
    // Byte by byte, so that a read may start inside a sector or span several; bytes outside the
    // window asked for are skipped.
    for (const auto& [at, s] : sectors)
      for (size_t i = 0; i < s.size(); ++i)
        if (at + i >= offset && at + i < offset + bytes.size()) bytes[at + i - offset] = s[i];
    return bytes;
  }
};

// A boot sector as mkfs.fat writes one: jump, BPB of 512-byte sectors,
// 4 sectors a cluster, 1 reserved sector, 2 FATs, the 55 AA mark.
std::string BootSector() {
  std::string s(512, '\0');
  s[0] = '\xeb'; s[1] = 0x3c; s[2] = '\x90';
  // Words are little-endian: 0 at byte 11 and 2 at byte 12 make 0x0200, which is 512. Byte 21 is
  // the media descriptor, 0xF8 for a fixed disk.
  s[11] = 0; s[12] = 2; s[13] = 4; s[14] = 1; s[16] = 2; s[21] = '\xf8';
  s[510] = 0x55; s[511] = '\xaa';
  return s;
}

// One partition table entry. number must be 1 to 4, as a fifth entry would run past the end of the
// sector; first and sectors count 512-byte sectors, not bytes.
struct Part { int number; unsigned type; uint32_t first; uint32_t sectors; };
// Entries not named in parts stay zero, and type 0 marks an unused entry.
std::string Mbr(std::initializer_list<Part> parts) {
  std::string s(512, '\0');
  s[0] = '\xfa'; s[1] = 0x33;  // cli; xor: code, not a jump
  for (const Part& p : parts) {
    // The table starts at byte 446 with 16 bytes an entry, so entry 3 stands at 478.
    const size_t at = 446 + 16 * (p.number - 1);
    s[at + 4] = static_cast<char>(p.type);
    // Start and length are little-endian 32-bit numbers at bytes 8 and 12 of the entry: a start of
    // 9 is stored as 09 00 00 00. The cylinder, head and sector fields stay zero.
    for (int i = 0; i < 4; ++i) {
      s[at + 8 + i] = static_cast<char>(p.first >> (8 * i));
      s[at + 12 + i] = static_cast<char>(p.sectors >> (8 * i));
    }
  }
  s[510] = 0x55; s[511] = '\xaa';
  return s;
}

// The 512-byte footer of a VHD: "conectix", disk type at byte 60 (big-endian).
std::string Footer(uint8_t disk_type) {
  std::string s(512, '\0');
  s.replace(0, 8, "conectix");
  // Bytes 60 to 63 hold the type with the highest byte first, so a small number lands in byte 63:
  // 2 is fixed, 3 dynamic, 4 differencing. The checksum field stays zero.
  s[63] = static_cast<char>(disk_type);
  return s;
}

// partition is what the caller asks for; offset, in bytes, and found_partition are what must come
// back.
struct PlaceCase {
  std::string name;
  SmallImage image;
  int partition;
  uint64_t offset;
  int found_partition;
};

class Locates : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Locates, TheFatVolume) {
  const PlaceCase& c = GetParam();
  const VolumePlace place = LocateVolume(
      [&](uint64_t offset, size_t n) { return c.image.Read(offset, n); }, c.image.size,
      c.partition, "disk.img");
  EXPECT_EQ(place.offset, c.offset);
  EXPECT_EQ(place.partition, c.found_partition);
}

// One past the last byte of a SmallImage of default size; a VHD footer fills the 512 bytes before
// it.
const uint64_t kEnd = 64 * 512;
// FirstFatPartition passes over type 0x83 and finds entry 2 at sector 9, byte 4608. In
// FatTypeWithoutFatIsPassed entry 1 has a FAT type but its sector 1 reads as zeros, so the search
// goes on to entry 3. NamedPartitionOfAnyType asks for entry 2, which is taken for its boot sector
// in spite of its type, although entry 1 holds a volume as well.
INSTANTIATE_TEST_SUITE_P(
    Table, Locates,
    ::testing::Values(
        PlaceCase{"Superfloppy", {{{0, BootSector()}}}, 0, 0, 0},
        PlaceCase{"FirstFatPartition",
                  {{{0, Mbr({{1, 0x83, 1, 8}, {2, 0x06, 9, 40}})}, {9 * 512, BootSector()}}},
                  0, 9 * 512, 2},
        PlaceCase{"HiddenFat32Lba",
                  {{{0, Mbr({{1, 0x1C, 2, 40}})}, {2 * 512, BootSector()}}}, 0, 2 * 512, 1},
        PlaceCase{"FatTypeWithoutFatIsPassed",
                  {{{0, Mbr({{1, 0x06, 1, 8}, {3, 0x0B, 20, 8}})}, {20 * 512, BootSector()}}},
                  0, 20 * 512, 3},
        PlaceCase{"NamedPartitionOfAnyType",
                  {{{0, Mbr({{1, 0x06, 1, 8}, {2, 0x83, 9, 8}})},
                    {512, BootSector()}, {9 * 512, BootSector()}}},
                  2, 9 * 512, 2},
        PlaceCase{"FixedVhd",
                  {{{0, Mbr({{1, 0x06, 1, 8}})}, {512, BootSector()}, {kEnd - 512, Footer(2)}}},
                  0, 512, 1}),
    [](const auto& info) { return info.param.name; });

struct RefusalCase {
  std::string name;
  SmallImage image;
  int partition;
  std::string says;  // part of the message
};

class Refuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refuses, WithAMessageThatSaysWhatToDo) {
  const RefusalCase& c = GetParam();
  // Another exception type is not caught here and fails the case by itself.
  try {
    LocateVolume([&](uint64_t offset, size_t n) { return c.image.Read(offset, n); },
                 c.image.size, c.partition, "disk.img");
    ADD_FAILURE() << "no refusal";
  } catch (const ImageError& e) {
    // Compares a part of the message, so a case pins just the words it is about; the full text is
    // printed on a mismatch.
    EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
  }
}

// at is there for VDI, whose signature stands at byte 64 and not at the start.
std::string Head(const std::string& magic, size_t at = 0) {
  std::string s(512, '\0');
  s.replace(at, magic.size(), magic);
  return s;
}

// DynamicVhdFooterOnly and DifferencingVhd have a good boot sector at 0 and must still be refused,
// so the footer outranks what the first sector looks like. In PartitionPastTheData the entry
// starts at sector 63, byte 32256, which is where the footer begins and the data ends.
INSTANTIATE_TEST_SUITE_P(
    Table, Refuses,
    ::testing::Values(
        RefusalCase{"Qcow2", {{{0, Head("QFI\xfb")}}}, 0,
                    "disk.img is a qcow2 image, which kavrin cannot write in place; convert it "
                    "with: qemu-img convert -f qcow2 -O raw disk.img disk-raw.img"},
        RefusalCase{"DynamicVhd", {{{0, Footer(3)}, {kEnd - 512, Footer(3)}}}, 0,
                    "qemu-img convert -f vpc -O raw disk.img"},
        RefusalCase{"DynamicVhdFooterOnly",
                    {{{0, BootSector()}, {kEnd - 512, Footer(3)}}}, 0, "a dynamic VHD"},
        RefusalCase{"DifferencingVhd", {{{0, BootSector()}, {kEnd - 512, Footer(4)}}}, 0,
                    "a differencing VHD"},
        RefusalCase{"Vmdk", {{{0, Head("KDMV")}}}, 0, "-f vmdk"},
        RefusalCase{"Vdi", {{{0, Head("\x7f\x10\xda\xbe", 64)}}}, 0, "-f vdi"},
        RefusalCase{"Gpt", {{{0, Mbr({{1, 0xEE, 1, 63}})}}}, 0, "GUID partition table"},
        RefusalCase{"NoFatPartition", {{{0, Mbr({{1, 0x83, 1, 8}})}}}, 0,
                    "disk.img has no FAT partition"},
        RefusalCase{"FatTypeButNoVolume", {{{0, Mbr({{1, 0x06, 1, 8}})}}}, 0,
                    "has no FAT partition"},
        RefusalCase{"MissingPartition", {{{0, Mbr({{1, 0x06, 1, 8}})}, {512, BootSector()}}}, 3,
                    "disk.img has no partition 3"},
        RefusalCase{"PartitionPastTheData",
                    {{{0, Mbr({{1, 0x06, 63, 8}})}, {kEnd - 512, Footer(2)}}}, 1,
                    "partition 1 of disk.img holds no FAT file system"},
        RefusalCase{"PartitionOfASuperfloppy", {{{0, BootSector()}}}, 1,
                    "has no partition table"},
        RefusalCase{"Zeros", SmallImage{}, 0, "holds no FAT file system"}),
    [](const auto& info) { return info.param.name; });

TEST(IsFatBootSector, WantsAJumpAndABpbDosAccepts) {
  EXPECT_TRUE(IsFatBootSector(BootSector()));
  struct Damage { size_t at; char value; };
  // Byte 12 set to 3 makes a sector size of 0x0300, 768, which is no power of two, nor is a
  // cluster of 3 sectors. The zeros take away the sector size, the cluster size, the reserved
  // sectors and the FATs in turn.
  for (const Damage d : {Damage{0, '\xfa'}, {12, 0}, {12, 3}, {13, 3}, {13, 0}, {14, 0},
                         {16, 0}, {16, 3}}) {
    std::string s = BootSector();
    s[d.at] = d.value;
    EXPECT_FALSE(IsFatBootSector(s)) << "byte " << d.at;
  }
  // A short sector, as a read at the end of a file gives: jump and parameter block are intact, yet
  // it must be refused.
  EXPECT_FALSE(IsFatBootSector(BootSector().substr(0, 100)));
}

}  // namespace
}  // namespace kavrin
