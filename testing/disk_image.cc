#include "testing/disk_image.h"

#include <stdexcept>

#include "testing/fat_tools.h"
#include "testing/shell_quote.h"

namespace kavrin::testing {
namespace {

constexpr int kCylinders = 80, kHeads = 16, kSectors = 63;
constexpr long kDiskSectors = long{kCylinders} * kHeads * kSectors;

RunResult MustShell(const std::string& command) {
  const RunResult run = Shell("export MTOOLS_SKIP_CHECK=1; " + command);
  if (run.exit_code != 0) throw std::runtime_error(command + ": " + run.out + run.err);
  return run;
}

void Put32(std::string& s, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    s[at + i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
}

// The footer of a fixed VHD, big-endian as Microsoft's format describes it:
// cookie, features, version, no data offset, creator, sizes, geometry,
// disk type 2 (fixed), then the ones' complement of the byte sum.
std::string FixedVhdFooter(uint64_t size) {
  std::string f(512, '\0');
  f.replace(0, 8, "conectix");
  Put32(f, 8, 2, 4);
  Put32(f, 12, 0x00010000, 4);
  Put32(f, 16, ~uint64_t{0}, 8);
  f.replace(28, 4, "kvts");
  Put32(f, 32, 0x00010000, 4);
  f.replace(36, 4, "Wi2k");
  Put32(f, 40, size, 8);
  Put32(f, 48, size, 8);
  Put32(f, 56, kCylinders, 2);
  Put32(f, 58, kHeads, 1);
  Put32(f, 59, kSectors, 1);
  Put32(f, 60, 2, 4);
  uint32_t sum = 0;
  for (unsigned char c : f) sum += c;
  Put32(f, 64, ~sum, 4);
  return f;
}

}  // namespace

const char* KindName(ImageKind kind) {
  switch (kind) {
    case ImageKind::kFloppy: return "Floppy";
    case ImageKind::kFat16Disk: return "Fat16Disk";
    case ImageKind::kFat32: return "Fat32";
    case ImageKind::kFixedVhd: return "FixedVhd";
  }
  return "";
}

std::string DiskImage::Drive() const { return Quote(path + "@@" + std::to_string(offset)); }

DiskImage MakeDiskImage(const TempDrive& scratch, const std::string& name, ImageKind kind,
                        const std::string& folder) {
  DiskImage image{scratch.Path(name)};
  const std::string quoted = Quote(image.path);
  switch (kind) {
    case ImageKind::kFloppy:
      MustShell(std::string(kMkfsFat) + " -C " + quoted + " 1440 >/dev/null");
      break;
    case ImageKind::kFat32:
      MustShell(std::string(kMkfsFat) + " -F 32 -s 1 -C " + quoted + " 40000 >/dev/null");
      break;
    case ImageKind::kFat16Disk:
    case ImageKind::kFixedVhd:
      image.offset = kSectors * 512;
      image.cylinders = kCylinders, image.heads = kHeads, image.sectors = kSectors;
      MustShell("truncate -s " + std::to_string(kDiskSectors * 512) + " " + quoted +
                " && echo 'start=" + std::to_string(kSectors) + ", type=6' | /sbin/sfdisk -q " +
                quoted + " && " + kMkfsFat + " -F 16 --offset " + std::to_string(kSectors) + " " +
                quoted + " " + std::to_string((kDiskSectors - kSectors) / 2) + " >/dev/null");
      if (kind == ImageKind::kFixedVhd) {
        scratch.Write(name + ".footer", FixedVhdFooter(kDiskSectors * 512));
        MustShell("cat " + Quote(scratch.Path(name + ".footer")) + " >> " + quoted);
      }
      break;
  }
  MustShell("cd " + Quote(folder) + " && mcopy -i " + image.Drive() + " -s -m * ::/");
  return image;
}

std::string ReadFromImage(const DiskImage& image, const std::string& path) {
  const RunResult run =
      Shell("MTOOLS_SKIP_CHECK=1 mcopy -i " + image.Drive() + " " + Quote("::/" + path) + " -");
  return run.exit_code == 0 ? run.out : "";
}

std::string ImageListing(const DiskImage& image) {
  return MustShell("mdir -i " + image.Drive() + " -/ -b -a ::/").out;
}

std::string FsckProblems(const DiskImage& image) {
  std::string target = Quote(image.path);
  if (image.offset != 0) {
    // fsck.fat checks a volume on its own: the partition, copied out.
    target = Quote(image.path + ".volume");
    MustShell("dd if=" + Quote(image.path) + " of=" + target + " bs=512 skip=" +
              std::to_string(image.offset / 512) + " count=" +
              std::to_string(kDiskSectors - kSectors) + " status=none");
  }
  const RunResult run = Shell(std::string(kFsckFat) + " -n " + target);
  // Its first line names the version, its last sums up the files.
  if (run.exit_code == 0 && run.out.find("\n") == run.out.rfind("\n", run.out.size() - 2))
    return "";
  return run.out + run.err;
}

}  // namespace kavrin::testing
