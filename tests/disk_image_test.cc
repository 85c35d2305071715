// Drive C: in a disk image: kavrin rotates inside the images emulators
// keep (made here by mkfs.fat, sfdisk and mtools) with no mount, and the
// image stays as fsck.fat wants it, WIN.COM whole and the comment in step
// with it. Each run is checked against the same run on a host folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "testing/disk_image.h"
#include "testing/fat_tools.h"
#include "testing/installation_fixture.h"
#include "testing/logo_bytes.h"
#include "testing/shell_quote.h"

namespace kavrin::testing {
namespace {

bool Ready() {
  for (const char* peer : {"zip", "unzip", "mcopy", "mdir", "/sbin/sfdisk", kMkfsFat, kFsckFat})
    if (!HaveProgram(peer)) return false;
  return true;
}

InstallationLayout ThreeLogos() {
  InstallationLayout layout;
  layout.pictures = {{"ARCH.RLE", LogoBytes(3000, 1)},
                     {"BIRDS.RLE", LogoBytes(9000, 2)},
                     {"COAST.RLE", LogoBytes(5000, 3)}};
  layout.comment = "ARCH.RLE";
  return layout;
}

// kavrin with DOSDRIVE_C=drive_c (the image's path, with ":N" for a
// partition), run outside the image.
RunResult RunOnImage(const std::string& drive_c, const std::vector<std::string>& words = {},
                     RunOptions options = {}) {
  std::vector<std::string> argv = {Program("kavrin")};
  argv.insert(argv.end(), words.begin(), words.end());
  options.env["DOSDRIVE_C"] = drive_c;
  options.unset.push_back("COMSPEC");
  return Run(argv, options);
}

// What a run must not leave in the image: its temporary files, the
// journal, the listing, pictures.
std::vector<std::string> Leftovers(const DiskImage& image) {
  std::vector<std::string> left;
  std::string listing = ImageListing(image);
  for (size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string path = listing.substr(start, end - start);
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.starts_with("~KV") || name.starts_with("KAVRIN.JN") || name == "TEMP.$$$" ||
        (path.rfind('/') == 2 && name.ends_with(".RLE")))
      left.push_back(path);
  }
  return left;
}

std::string CommentInImage(const TempDrive& scratch, const DiskImage& image) {
  scratch.Write("RLE.ZIP", ReadFromImage(image, "WINDOWS/RLE/RLE.ZIP"));
  return ArchiveComment(scratch.Path("RLE.ZIP"));
}

class OnImage : public ::testing::TestWithParam<ImageKind> {
 protected:
  void SetUp() override {
    if (!Ready()) GTEST_SKIP() << "needs zip, unzip, mtools, sfdisk and dosfstools";
    layout = ThreeLogos();
    MakeInstallation(folder, layout);
    image = MakeDiskImage(scratch, "win31.img", GetParam(), folder.root());
  }
  // Rotates the image and the folder side by side: the same output, and
  // after each run the image fsck-clean and in step, nothing left behind.
  void RotateBesideTheFolder(int runs) {
    for (int run = 1; run <= runs; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      const RunResult on_folder = RunKavrin(folder, {});
      const RunResult on_image = RunOnImage(image.path);
      EXPECT_EQ(on_image.out, on_folder.out);
      EXPECT_EQ(on_image.err, "");
      ASSERT_EQ(on_image.exit_code, 0);
      installed = PictureAfter(layout, installed);
      EXPECT_EQ(FsckProblems(image), "");
      EXPECT_TRUE(ReadFromImage(image, "WINDOWS/WIN.COM") == ImageOf(layout, installed));
      EXPECT_EQ(CommentInImage(scratch, image), installed);
      EXPECT_TRUE(ReadFromImage(image, "WINDOWS/WINCOM.SAV") == layout.win_com);
      EXPECT_EQ(Leftovers(image), std::vector<std::string>{});
    }
  }
  TempDrive folder, scratch;
  InstallationLayout layout;
  DiskImage image;
  std::string installed = ThreeLogos().comment;
};

TEST_P(OnImage, FiveRotationsAsOnAFolderWithTheImageCleanAfterEach) { RotateBesideTheFolder(5); }

INSTANTIATE_TEST_SUITE_P(Kinds, OnImage,
                         ::testing::Values(ImageKind::kFloppy, ImageKind::kFat16Disk,
                                           ImageKind::kFat32, ImageKind::kFixedVhd),
                         [](const auto& info) { return KindName(info.param); });

RunResult RunLogoTool(const std::string& drive_c, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {Program("kavrin-logo")};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  options.env["DOSDRIVE_C"] = drive_c;
  return Run(argv, options);
}

// kavrin-logo on an image says and does what it says and does on a
// folder; what it wrote is in the image, as unzip reads it, and the next
// kavrin run follows it.
TEST_P(OnImage, KavrinLogoAddsListsAndChoosesAsOnAFolder) {
  scratch.Write("DUNES.RLE", LogoBytes(4000, 9));
  const std::vector<std::vector<std::string>> commands = {
      {"list"}, {"add", scratch.Path("DUNES.RLE")}, {"next", "DUNES.RLE"}, {"list"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    const RunResult on_folder = RunLogoTool(folder.root(), command);
    const RunResult on_image = RunLogoTool(image.path, command);
    EXPECT_EQ(on_image.out, on_folder.out);
    EXPECT_EQ(on_image.err, on_folder.err);
    EXPECT_EQ(on_image.exit_code, 0) << on_image.err;
    EXPECT_EQ(FsckProblems(image), "");
  }
  scratch.Write("RLE.ZIP", ReadFromImage(image, "WINDOWS/RLE/RLE.ZIP"));
  EXPECT_TRUE(MemberBytes(scratch.Path("RLE.ZIP"), "DUNES.RLE") == scratch.Read("DUNES.RLE"));
  ASSERT_EQ(RunOnImage(image.path).exit_code, 0);
  EXPECT_TRUE(ReadFromImage(image, "WINDOWS/WIN.COM") ==
              layout.loader + layout.logo_code + scratch.Read("DUNES.RLE"));
  EXPECT_EQ(CommentInImage(scratch, image), "DUNES.RLE");
  EXPECT_EQ(Leftovers(image), std::vector<std::string>{});
}

// Names as Windows and Linux leave them: RLE.ZIP with a long name in mixed
// case, WIN.COM with its short name in lower case. DOS sees the short
// names, and so does the run.
TEST_P(OnImage, FilesWithLongOrLowerCaseNamesAreFound) {
  const std::string m = "MTOOLS_SKIP_CHECK=1 ";
  scratch.Write("names/win.com", ReadFromImage(image, "WINDOWS/WIN.COM"));
  scratch.Write("names/Rle.zip", ReadFromImage(image, "WINDOWS/RLE/RLE.ZIP"));
  const RunResult renamed = Shell(
      m + "mdel -i " + image.Drive() + " ::/WINDOWS/WIN.COM ::/WINDOWS/RLE/RLE.ZIP && " + m +
      "mcopy -i " + image.Drive() + " win.com ::/WINDOWS/ && " + m + "mcopy -i " +
      image.Drive() + " Rle.zip ::/WINDOWS/RLE/", scratch.Path("names"));
  ASSERT_EQ(renamed.exit_code, 0) << renamed.err;
  const std::string shown = Shell(m + "mdir -i " + image.Drive() + " ::/WINDOWS/RLE").out;
  ASSERT_NE(shown.find("RLE      ZIP"), std::string::npos) << shown;
  ASSERT_NE(shown.find(" Rle.zip"), std::string::npos) << shown;
  RotateBesideTheFolder(2);
}

// The first add on an image whose Windows folder has no RLE folder makes
// it in the image, as on a folder, and says where: in the image.
TEST(ImageDrive, TheFirstAddMakesTheLogoFolderInTheImage) {
  if (!Ready()) GTEST_SKIP() << "needs zip, unzip, mtools, sfdisk and dosfstools";
  TempDrive folder, scratch;
  InstallationLayout layout;  // no pictures: no RLE folder
  layout.win_com = layout.loader + layout.logo_code + LogoBytes(3000, 1);
  MakeInstallation(folder, layout);
  const DiskImage image = MakeDiskImage(scratch, "win31.img", ImageKind::kFat16Disk, folder.root());
  scratch.Write("DUNES.RLE", LogoBytes(4000, 9));

  const RunResult add = RunLogoTool(image.path, {"add", scratch.Path("DUNES.RLE")});
  ASSERT_EQ(add.exit_code, 0) << add.err;
  EXPECT_NE(add.out.find("Made the folder \\WINDOWS\\RLE (in " + image.path + ")\n"),
            std::string::npos)
      << add.out;
  EXPECT_NE(add.out.find("Made \\WINDOWS\\RLE\\RLE.ZIP (in " + image.path + ") with ORIGINAL.RLE"),
            std::string::npos)
      << add.out;
  EXPECT_EQ(FsckProblems(image), "");
  scratch.Write("RLE.ZIP", ReadFromImage(image, "WINDOWS/RLE/RLE.ZIP"));
  EXPECT_EQ(Shell("unzip -Z1 " + scratch.Path("RLE.ZIP")).out, "ORIGINAL.RLE\nDUNES.RLE\n");
  ASSERT_EQ(RunOnImage(image.path).exit_code, 0);
  EXPECT_TRUE(ReadFromImage(image, "WINDOWS/WIN.COM") ==
              layout.loader + layout.logo_code + scratch.Read("DUNES.RLE"));
  EXPECT_EQ(Leftovers(image), std::vector<std::string>{});
}

// The partition named after a colon, and the first FAT one when none is.
TEST(ImageDrive, TakesTheFirstFatPartitionOrTheOneNamed) {
  if (!Ready()) GTEST_SKIP() << "needs zip, unzip, mtools, sfdisk and dosfstools";
  TempDrive folder, scratch;
  const InstallationLayout layout = ThreeLogos();
  MakeInstallation(folder, layout);
  const DiskImage image = MakeDiskImage(scratch, "hdd.img", ImageKind::kFat16Disk, folder.root());
  ASSERT_EQ(RunOnImage(image.path + ":1").exit_code, 0);
  EXPECT_TRUE(ReadFromImage(image, "WINDOWS/WIN.COM") == ImageOf(layout, "BIRDS.RLE"));
  const RunResult second = RunOnImage(image.path + ":2");
  EXPECT_EQ(second.err, "kavrin: " + image.path + " has no partition 2 (fdisk -l " + image.path +
                            " shows its partitions)\n");
  EXPECT_EQ(second.exit_code, 255);
  EXPECT_TRUE(ReadFromImage(image, "WINDOWS/WIN.COM") == ImageOf(layout, "BIRDS.RLE"));
}

// Images kavrin cannot write in place are refused before anything is
// read, with the command that converts them.
TEST(ImageDrive, RefusesWhatItCannotWriteInPlace) {
  TempDrive scratch;
  struct Case {
    std::string name;
    std::string head;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"win31.qcow2", std::string("QFI\xfb\0\0\0\3", 8),
       "is a qcow2 image, which kavrin cannot write in place; convert it with: qemu-img convert "
       "-f qcow2 -O raw "},
      {"win31.vhd", "conectix", "is a dynamic VHD"},
      {"blank.img", std::string(512, '\0'), "holds no FAT file system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.Write(c.name, c.head + std::string(4096, '\0'));
    const RunResult run = RunOnImage(scratch.Path(c.name));
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(scratch.Path(c.name) + " " + c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.exit_code, 255);
  }
}

class HeldImage : public OnImage {};

// A program with the image open for writing (86Box, DOSBox) or locked
// (QEMU's fcntl locks, taken here by Python as QEMU takes them) keeps the
// run out, and is named.
TEST_P(HeldImage, IsNotWrittenTo) {
  struct Case {
    std::string name;
    std::string holder;  // a shell command that holds the image until killed
    std::string named;
  };
  const std::string q = "'" + image.path + "'";
  const std::string ready = "'" + scratch.Path("ready") + "'";
  const std::vector<Case> cases = {
      {"open for writing", "exec 3<>" + q + "; touch " + ready + "; exec sleep 60 3<>" + q,
       "sleep"},
      {"locked for reading",
       "exec python3 -c \"import fcntl, os, struct, time; "
       "fd = os.open(" + q + ", os.O_RDONLY); "
       "fcntl.fcntl(fd, 37, struct.pack('hhqqi', fcntl.F_RDLCK, 0, 100, 1, 0)); "
       "open(" + ready + ", 'w'); time.sleep(60)\"",
       "python3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch.Write("holder.sh", c.holder + "\n");
    Shell("rm -f " + ready);
    const std::string pid = Shell("sh " + Quote(scratch.Path("holder.sh")) +
                                  " </dev/null >/dev/null 2>&1 & echo $!; "
                                  "while [ ! -e " + ready + " ]; do sleep 0.05; done").out;
    const RunResult run = RunOnImage(image.path);
    Shell("kill " + pid);
    EXPECT_EQ(run.out, "");
    const std::string named = "kavrin: " + image.path + " is in use by " + c.named + " (process " +
                              pid.substr(0, pid.find('\n')) + ")";
    EXPECT_EQ(run.err.substr(0, named.size()), named) << run.err;
    EXPECT_NE(run.err.find("; close the emulator first\n"), std::string::npos) << run.err;
    EXPECT_TRUE(ReadFromImage(image, "WINDOWS/WIN.COM") == layout.win_com);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeldImage, ::testing::Values(ImageKind::kFloppy),
                         [](const auto& info) { return KindName(info.param); });

class ReadOnlyImage : public OnImage {};

// A read-only image file, or a file with the read-only attribute inside
// it: the run says what it says on a folder whose files are read-only,
// and the image is left as it was.
TEST_P(ReadOnlyImage, IsReportedAsOnAFolderAndNotWritten) {
  // Once rotated, so that WINCOM.SAV is there and nothing needs making.
  ASSERT_EQ(RunOnImage(image.path).exit_code, 0);
  ASSERT_EQ(RunKavrin(folder, {}).exit_code, 0);
  struct Case {
    std::string name;
    std::string make_read_only;  // on the image
    std::vector<std::string> folder_files;  // made read-only on the folder
    std::string undo;
  };
  const std::string q = Quote(image.path);
  const std::vector<Case> cases = {
      {"image file", "chmod a-w " + q,
       {"WINDOWS/WIN.COM", "WINDOWS/WINCOM.SAV", "WINDOWS/RLE/RLE.ZIP",
        "WINDOWS/SYSTEM/WIN.CNF", "WINDOWS/SYSTEM/VGALOGO.LGO"},
       "chmod u+w " + q},
      {"attribute of RLE.ZIP", "MTOOLS_SKIP_CHECK=1 mattrib -i " + image.Drive() +
                                   " +r ::/WINDOWS/RLE/RLE.ZIP",
       {"WINDOWS/RLE/RLE.ZIP"},
       "MTOOLS_SKIP_CHECK=1 mattrib -i " + image.Drive() + " -r ::/WINDOWS/RLE/RLE.ZIP"},
      {"attribute of WIN.COM", "MTOOLS_SKIP_CHECK=1 mattrib -i " + image.Drive() +
                                   " +r ::/WINDOWS/WIN.COM",
       {"WINDOWS/WIN.COM"},
       "MTOOLS_SKIP_CHECK=1 mattrib -i " + image.Drive() + " -r ::/WINDOWS/WIN.COM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Shell(c.make_read_only).exit_code, 0);
    for (const std::string& f : c.folder_files) chmod(folder.Path(f).c_str(), 0444);
    const std::string before = scratch.Read("win31.img");
    const RunResult on_folder = RunKavrin(folder, {});
    const RunResult on_image = RunOnImage(image.path);
    EXPECT_EQ(on_image.out, on_folder.out);
    // On a folder a last line names its host paths; the image's copies
    // would say nothing to the user, so there is none.
    const size_t reason = on_folder.err.rfind("kavrin: error 75 ");
    ASSERT_NE(reason, std::string::npos) << on_folder.err;
    EXPECT_EQ(on_image.err, on_folder.err.substr(0, reason));
    EXPECT_EQ(on_image.exit_code, on_folder.exit_code);
    EXPECT_TRUE(scratch.Read("win31.img") == before) << "the image changed";
    ASSERT_EQ(Shell(c.undo).exit_code, 0);
    for (const std::string& f : c.folder_files) chmod(folder.Path(f).c_str(), 0644);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadOnlyImage, ::testing::Values(ImageKind::kFloppy),
                         [](const auto& info) { return KindName(info.param); });

// The free bytes mdir reports ("1 206 272 bytes free").
long FreeBytes(const DiskImage& image) {
  const std::string listing = Shell("MTOOLS_SKIP_CHECK=1 mdir -i " + image.Drive() + " ::/").out;
  const size_t end = listing.rfind(" bytes free");
  std::string digits;
  for (size_t i = listing.rfind('\n', end) + 1; i < end; ++i)
    if (listing[i] != ' ') digits += listing[i];
  return std::stol(digits);
}

class FullImage : public OnImage {};

// Too little room for the new files, or none at all: the run says so, the
// image stays as it was and fsck-clean, and once there is room again the
// next run goes on as if nothing had happened.
TEST_P(FullImage, IsLeftAsItWas) {
  ASSERT_EQ(RunOnImage(image.path).exit_code, 0);  // WINCOM.SAV is made now
  const std::string win_com = ReadFromImage(image, "WINDOWS/WIN.COM");
  const std::string zip = ReadFromImage(image, "WINDOWS/RLE/RLE.ZIP");
  for (const long left : {0L, 512L}) {
    SCOPED_TRACE(std::to_string(left) + " bytes left");
    scratch.Write("filler", std::string(FreeBytes(image) - left, 'x'));
    ASSERT_EQ(Shell("MTOOLS_SKIP_CHECK=1 mcopy -i " + image.Drive() + " " +
                    Quote(scratch.Path("filler")) + " ::/FILLER").exit_code, 0);
    ASSERT_EQ(FreeBytes(image), left);
    const RunResult run = RunOnImage(image.path);
    EXPECT_NE(run.err.find("Disk full"), std::string::npos) << run.err;
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_EQ(FsckProblems(image), "");
    EXPECT_TRUE(ReadFromImage(image, "WINDOWS/WIN.COM") == win_com);
    EXPECT_TRUE(ReadFromImage(image, "WINDOWS/RLE/RLE.ZIP") == zip);
    EXPECT_EQ(Leftovers(image), std::vector<std::string>{});
    ASSERT_EQ(Shell("MTOOLS_SKIP_CHECK=1 mdel -i " + image.Drive() + " ::/FILLER").exit_code, 0);
  }
  ASSERT_EQ(RunOnImage(image.path).exit_code, 0);
  EXPECT_TRUE(ReadFromImage(image, "WINDOWS/WIN.COM") == ImageOf(layout, "COAST.RLE"));
  EXPECT_EQ(CommentInImage(scratch, image), "COAST.RLE");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullImage, ::testing::Values(ImageKind::kFloppy),
                         [](const auto& info) { return KindName(info.param); });

class KilledImageRuns : public OnImage {};

// Runs killed at random moments, most of them while the run writes back
// into the image: after each, the next run leaves the image fsck-clean,
// without leftovers, and WIN.COM holds the picture the comment names.
TEST_P(KilledImageRuns, AreFinishedOrUndoneByTheNextRun) {
  ASSERT_EQ(RunOnImage(image.path).exit_code, 0);  // WINCOM.SAV is there from now on
  // How long a whole run takes here: the kills fall within it.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunOnImage(image.path).exit_code, 0);
  const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::mt19937 random(25);
  std::uniform_real_distribution<double> moment(0.3 * whole, 1.3 * whole);
  const std::string original = layout.win_com;
  for (int trial = 1; trial <= 200; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    RunOptions options;
    options.kill_after_seconds = moment(random);
    RunOnImage(image.path, {}, options);
    const RunResult next = RunOnImage(image.path);
    ASSERT_EQ(next.exit_code, 0) << next.err;
    ASSERT_EQ(FsckProblems(image), "");
    const std::string comment = CommentInImage(scratch, image);
    ASSERT_TRUE(layout.pictures.count(comment)) << comment;
    ASSERT_TRUE(ReadFromImage(image, "WINDOWS/WIN.COM") == ImageOf(layout, comment));
    ASSERT_TRUE(ReadFromImage(image, "WINDOWS/WINCOM.SAV") == original);
    ASSERT_EQ(Leftovers(image), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KilledImageRuns, ::testing::Values(ImageKind::kFloppy),
                         [](const auto& info) { return KindName(info.param); });

}  // namespace
}  // namespace kavrin::testing
