// The sample drive in a real emulator: kavrin rotates it on the host, then
// Debian's DOSBox, headless and silent, runs the new WIN.COM. Its stand-in
// loader checks from inside DOS that the logo routine follows it and a
// whole picture follows that, has the routine show the picture, and says
// what it found; the expected words come from the file sizes, Info-ZIP's
// unzip and Pillow's bitmap reader. The screen the routine draws, which
// the loader's /D switch writes out, is compared pixel by pixel with
// Pillow's and ImageMagick's decoding of the same picture.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "testing/disk_image.h"
#include "testing/fat_tools.h"
#include "testing/installation_fixture.h"
#include "testing/vga_screen.h"

namespace kavrin::testing {
namespace {

// The settings that keep DOSBox off the sound devices; the window is kept
// away by SDL's dummy video driver.
constexpr char kDosBoxConfig[] =
    "[mixer]\nnosound=true\n"
    "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
    "[sblaster]\nsbtype=none\n"
    "[gus]\ngus=false\n"
    "[midi]\nmpu401=none\nmididevice=none\n"
    "[joystick]\njoysticktype=none\n";

constexpr char kBanner[] = "Kavrin stand-in loader - not Windows";

std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// DOSBox's commands that make drive C: of a host folder, or of a disk image
// with a partition table and the geometry given.
std::string MountFolder(const std::string& host_folder) {
  return "mount c \"" + host_folder + "\"";
}
std::string MountImage(const std::string& image, int cylinders, int heads, int sectors) {
  return "imgmount c \"" + image + "\" -t hdd -fs fat -size 512," + std::to_string(sectors) +
         "," + std::to_string(heads) + "," + std::to_string(cylinders);
}

// DOSBox with drive C: as mount_c makes it and drive D: at a folder of its
// own, where the batch file and what it writes are kept.
class DosBox {
 public:
  DosBox() { work_.Write("dosbox.conf", kDosBoxConfig); }

  // Runs the batch lines; the process is killed should DOSBox hang.
  RunResult RunBatch(const std::string& mount_c, const std::vector<std::string>& lines) const {
    work_.Write("d/RUN.BAT", DosLines(lines));
    work_.Write("home/.keep", "");
    RunOptions options;
    options.env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"},
                   {"HOME", work_.Path("home")}};
    options.kill_after_seconds = 120;
    const std::string dosbox = Shell("command -v dosbox").out;
    return Run({dosbox.substr(0, dosbox.find('\n')), "-conf", work_.Path("dosbox.conf"),  //
                "-c", mount_c, "-c", "mount d \"" + work_.Path("d") + "\"",
                "-c", "call D:\\RUN.BAT", "-c", "exit"},
               options);
  }
  const TempDrive& d() const { return work_; }  // "d/..." is drive D:

 private:
  TempDrive work_;
};

// Width, height, bits per pixel and compression as Pillow reads them; the
// picture is decoded whole as well, so that a damaged one fails here.
std::string PillowFacts(const TempDrive& scratch, const std::string& picture) {
  scratch.Write("picture.rle", picture);
  scratch.Write("facts.py",
                "import sys\n"
                "from PIL import Image\n"
                "im = Image.open(sys.argv[1])\n"
                "bits = im.tile[0][3][0].split(';')[1]\n"
                "im.load()\n"
                "print(f\"{im.size[0]} x {im.size[1]}, {bits} bits per pixel, \"\n"
                "      f\"compression {im.info['compression']}\")\n");
  const RunResult facts =
      Shell("python3 '" + scratch.Path("facts.py") + "' '" + scratch.Path("picture.rle") + "'");
  EXPECT_EQ(facts.exit_code, 0) << facts.err;
  return facts.out.substr(0, facts.out.find('\n'));
}

std::string PillowHeight(const std::string& facts) {
  return facts.substr(facts.find(" x ") + 3, facts.find(',') - facts.find(" x ") - 3);
}

// Starts C:\WINDOWS\WIN.COM and writes what it says and its exit code to
// D:\OUT.TXT.
const std::vector<std::string> kStartWinCom = {
    "@echo off", "C:\\WINDOWS\\WIN.COM > D:\\OUT.TXT",
    "if errorlevel 1 echo exit code 1>> D:\\OUT.TXT",
    "if not errorlevel 1 echo exit code 0>> D:\\OUT.TXT"};

class InDosBox : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* peer : {"dosbox", "unzip", "python3"})
      ASSERT_TRUE(HaveProgram(peer)) << peer << " is missing: scripts/deps.sh installs it";
    const RunResult made = testing::Run({Program("kavrin-samplegen"), drive.root()}, {});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    loader = drive.Read("WINDOWS/SYSTEM/WIN.CNF");
    routine = drive.Read("WINDOWS/SYSTEM/VGALOGO.LGO");
  }
  std::string Zip() const { return drive.Path("WINDOWS/RLE/RLE.ZIP"); }

  // The loader's lines on finding the routine behind it, and a picture
  // whose header Pillow reads as facts behind that.
  std::string RoutineLine() const {
    return "Logo routine: " + std::to_string(routine.size()) + " bytes at offset " +
           std::to_string(loader.size());
  }
  std::string PictureLine(const std::string& facts, size_t picture_bytes) const {
    return "Picture at offset " + std::to_string(loader.size() + routine.size()) + ": " + facts +
           ", " + std::to_string(picture_bytes) + " bytes";
  }

  // All the loader says of a WIN.COM that ends with the picture whole.
  std::string SaysWhole(const std::string& picture) const {
    const std::string facts = PillowFacts(scratch, picture);
    return DosLines({kBanner, RoutineLine(), PictureLine(facts, picture.size()),
                     "Picture is whole: " + PillowHeight(facts) +
                         " lines up to its end-of-bitmap mark",
                     "exit code 0"});
  }

  TempDrive drive;  // drive C:
  TempDrive scratch;
  DosBox dosbox;
  std::string loader, routine;
};

// A 4-bit run-length bitmap of the given codes: the file and information
// headers, then a colour table of 0xRRGGBB colours.
std::string RleBitmap(int width, int height, const std::vector<uint32_t>& colours,
                      const std::string& codes) {
  std::string bytes = "BM";
  const auto word = [&bytes](uint32_t v) {
    bytes += {static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  const auto dword = [&word](uint32_t v) { word(v & 0xFFFF), word(v >> 16); };
  const uint32_t data = 14 + 40 + 4 * static_cast<uint32_t>(colours.size());
  dword(data + codes.size()), dword(0), dword(data);
  dword(40), dword(width), dword(height), word(1), word(4), dword(2), dword(codes.size());
  dword(2835), dword(2835), dword(colours.size()), dword(0);
  for (uint32_t colour : colours) dword(colour);
  return bytes + codes;
}

std::vector<uint32_t> Colours(int n) {
  std::vector<uint32_t> colours;
  for (int i = 0; i < n; ++i)
    colours.push_back(static_cast<uint32_t>(i * 16 + 8) << 16 | (255 - i * 13) << 8 |
                      (i * 71 % 256));
  return colours;
}

// 20 x 6 pixels with every kind of code: runs, literal runs of odd and
// even length padded to a word, a move to the right and a line up, and a
// last line that the end-of-bitmap mark closes. (ImageMagick refuses a last
// line left short, and Pillow 9 decodes neither moves nor odd literal runs
// right.)
std::string EveryCode() {
  const std::string codes(
      "\x05\x12" "\x00\x03\x34\x50" "\x0C\x77" "\x00\x00"
      "\x00\x05\x9A\xBC\xD0\x00" "\x0F\xEF" "\x00\x00"
      "\x00\x02\x04\x01" "\x03\xAB" "\x00\x00"
      "\x14\xF1" "\x00\x00"
      "\x14\xE0" "\x00\x01", 36);
  return RleBitmap(20, 6, Colours(16), codes);
}

// 700 x 500 pixels, beyond the screen to the right and below, with a
// colour table of four colours.
std::string BeyondTheScreen() {
  std::string codes;
  for (int line = 0; line < 500; ++line) {
    const auto pair = [line](int a, int b) {
      return static_cast<char>((line + a) % 4 << 4 | (line + b) % 4);
    };
    codes += {'\xC8', pair(0, 1), '\xFA', pair(2, 3), '\xFA', pair(1, 1), '\0',
              line == 499 ? '\1' : '\0'};
  }
  return RleBitmap(700, 500, Colours(4), codes);
}

std::vector<std::string> SortedMembers(const std::string& zip) {
  std::vector<std::string> names;
  std::istringstream listing(Shell("unzip -Z1 '" + zip + "'").out);
  for (std::string name; std::getline(listing, name);) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(InDosBox, EveryRotationStartsWithTheNextWholePicture) {
  const std::vector<std::string> members = SortedMembers(Zip());
  ASSERT_GE(members.size(), 2u);
  std::string installed = ArchiveComment(Zip());
  for (size_t run = 0; run <= members.size(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    const RunResult rotated = RunKavrin(drive, {"{*}"});
    ASSERT_EQ(rotated.exit_code, 0) << rotated.out << rotated.err;
    const auto before = std::find(members.begin(), members.end(), installed);
    ASSERT_NE(before, members.end()) << installed;
    const std::string expected = before + 1 == members.end() ? members.front() : *(before + 1);
    installed = ArchiveComment(Zip());
    ASSERT_EQ(installed, expected);
    const std::string picture = MemberBytes(Zip(), installed);
    ASSERT_EQ(drive.Read("WINDOWS/WIN.COM"), loader + routine + picture);

    const RunResult ran = dosbox.RunBatch(MountFolder(drive.root()), kStartWinCom);
    ASSERT_EQ(ran.exit_code, 0) << ran.out << ran.err;
    EXPECT_EQ(dosbox.d().Read("d/OUT.TXT"), SaysWhole(picture));
  }
}

// None of these is drawn, though /D asks for the screen: nothing but a
// whole picture behind a routine that holds code reaches the screen.
TEST_F(InDosBox, TheLoaderTellsAMissingPieceOrADamagedPicture) {
  const std::string picture = MemberBytes(Zip(), ArchiveComment(Zip()));
  ASSERT_GT(picture.size(), 2u);
  const std::string facts = PillowFacts(scratch, picture);
  const std::string cut = picture.substr(0, picture.size() - 2);
  // The last two bytes are the end-of-bitmap mark; an end of line instead
  // leaves the picture without its end.
  const std::string unended = cut + std::string("\0\0", 2);
  // A logo routine as the sample drive had it before the routine drew: the
  // same header, then text where the entries are.
  std::string text_routine = routine.substr(0, 8) + "\r\nKavrin stand-in logo routine\x1A";
  text_routine[6] = static_cast<char>(text_routine.size());
  text_routine[7] = 0;
  const std::string text_routine_line =
      "Logo routine: " + std::to_string(text_routine.size()) + " bytes at offset " +
      std::to_string(loader.size());
  const std::string text_picture_line =
      "Picture at offset " + std::to_string(loader.size() + text_routine.size()) + ": " + facts +
      ", " + std::to_string(picture.size()) + " bytes";
  struct Case {
    std::string name;
    std::string win_com;
    std::vector<std::string> said;
  };
  const std::string no_routine = "No stand-in logo routine after the loader";
  const std::vector<Case> cases = {
      {"LOADER", loader, {kBanner, no_routine, "exit code 1"}},
      {"NOROUT", loader + picture, {kBanner, no_routine, "exit code 1"}},
      {"NOPIC", loader + routine,
       {kBanner, RoutineLine(), "No picture after the logo routine", "exit code 1"}},
      {"CUT", loader + routine + cut,
       {kBanner, RoutineLine(), PictureLine(facts, cut.size()),
        "Picture size in its header is not what follows the logo routine", "exit code 1"}},
      {"UNENDED", loader + routine + unended,
       {kBanner, RoutineLine(), PictureLine(facts, unended.size()),
        "Picture is damaged or cut short", "exit code 1"}},
      {"TEXTROUT", loader + text_routine + picture,
       {kBanner, text_routine_line, text_picture_line,
        "Picture is whole: " + PillowHeight(facts) + " lines up to its end-of-bitmap mark",
        "exit code 0"}},
  };
  std::vector<std::string> batch = {"@echo off", "D:"};
  for (const Case& c : cases) {
    dosbox.d().Write("d/" + c.name + ".COM", c.win_com);
    batch.push_back(c.name + ".COM /D > " + c.name + ".TXT");
    batch.push_back("if errorlevel 1 echo exit code 1>> " + c.name + ".TXT");
    batch.push_back("if not errorlevel 1 echo exit code 0>> " + c.name + ".TXT");
  }
  const RunResult ran = dosbox.RunBatch(MountFolder(drive.root()), batch);
  ASSERT_EQ(ran.exit_code, 0) << ran.out << ran.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dosbox.d().Read("d/" + c.name + ".TXT"), DosLines(c.said));
  }
  EXPECT_FALSE(dosbox.d().Exists("d/PLANES.DMP"));
}

TEST_F(InDosBox, TheLogoRoutineDrawsThePictureWithItsOwnPalette) {
  ASSERT_TRUE(HaveProgram("convert")) << "ImageMagick is missing: scripts/deps.sh installs it";
  struct Case {
    std::string name, picture;
    bool by_pillow;  // else by ImageMagick, which decodes every kind of code
  };
  std::vector<Case> cases;
  for (const std::string& member : SortedMembers(Zip()))
    cases.push_back({member.substr(0, member.find('.')), MemberBytes(Zip(), member), true});
  cases.push_back({"EVERY", EveryCode(), false});
  cases.push_back({"BEYOND", BeyondTheScreen(), true});
  std::vector<std::string> batch = {"@echo off", "D:"};
  for (const Case& c : cases) {
    dosbox.d().Write("d/" + c.name + ".COM", loader + routine + c.picture);
    batch.push_back(c.name + ".COM /D > " + c.name + ".TXT");
    batch.push_back("if errorlevel 1 echo exit code 1>> " + c.name + ".TXT");
    batch.push_back("if exist PLANES.DMP ren PLANES.DMP " + c.name + ".DMP");
  }
  // Drive Z: holds DOSBox's own commands and takes no new file.
  batch.insert(batch.end(), {"Z:", "D:\\EVERY.COM /D > D:\\NOWRITE.TXT",
                             "if errorlevel 1 echo exit code 1>> D:\\NOWRITE.TXT"});
  const RunResult ran = dosbox.RunBatch(MountFolder(drive.root()), batch);
  ASSERT_EQ(ran.exit_code, 0) << ran.out << ran.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string said = dosbox.d().Read("d/" + c.name + ".TXT");
    EXPECT_NE(said.find("Picture is whole"), std::string::npos) << said;
    EXPECT_EQ(said.find("exit code"), std::string::npos) << said;
    const VgaScreen screen(dosbox.d().Read("d/" + c.name + ".DMP"));
    ASSERT_TRUE(screen.Whole()) << "no whole PLANES.DMP";
    const DecodedPicture decoded =
        c.by_pillow ? PillowDecodes(scratch, c.picture) : MagickDecodes(scratch, c.picture);
    EXPECT_EQ(Differences(screen, decoded), "");
  }
  const std::string said = dosbox.d().Read("d/NOWRITE.TXT");
  EXPECT_NE(said.find("lines up to its end-of-bitmap mark\r\n"
                      "Cannot write the screen to PLANES.DMP\r\nexit code 1\r\n"),
            std::string::npos)
      << said;
}

// An emulator's hard disk: a partition table and one FAT16 partition at
// sector 63, made by sfdisk and mkfs.fat. The README's mtools round trip
// through the partition's offset, then fsck.fat on the partition and
// DOSBox starting WIN.COM from the image.
TEST_F(InDosBox, APartitionedImageAfterTheMtoolsRoundTripStartsTheNextPicture) {
  for (const char* tool : {kMkfsFat, kFsckFat, "/sbin/sfdisk"})
    ASSERT_EQ(access(tool, X_OK), 0) << tool << " is missing: scripts/deps.sh installs it";
  ASSERT_TRUE(HaveProgram("mcopy")) << "mtools is missing: scripts/deps.sh installs it";
  const DiskImage disk = MakeDiskImage(scratch, "hdd.img", ImageKind::kFat16Disk, drive.root());
  const std::string partition = disk.Drive();

  for (const char* expected : {"CHECKS.RLE", "KAVRIN.RLE"}) {
    SCOPED_TRACE(expected);
    TempDrive copy;
    const RunResult out = Shell("mcopy -i " + partition + " -s -n ::/WINDOWS .", copy.root());
    ASSERT_EQ(out.exit_code, 0) << out.err;
    const RunResult rotated = RunKavrin(copy, {"{*}"});
    ASSERT_EQ(rotated.exit_code, 0) << rotated.out << rotated.err;
    const RunResult back = Shell(
        "mcopy -i " + partition + " -o WINDOWS/WIN.COM WINDOWS/WINCOM.SAV ::/WINDOWS/ && " +
            "mcopy -i " + partition + " -o WINDOWS/RLE/RLE.ZIP ::/WINDOWS/RLE/",
        copy.root());
    ASSERT_EQ(back.exit_code, 0) << back.err;

    EXPECT_EQ(FsckProblems(disk), "");
    const std::string zip = copy.Path("WINDOWS/RLE/RLE.ZIP");
    ASSERT_EQ(ArchiveComment(zip), expected);
    const RunResult ran = dosbox.RunBatch(
        MountImage(disk.path, disk.cylinders, disk.heads, disk.sectors), kStartWinCom);
    ASSERT_EQ(ran.exit_code, 0) << ran.out << ran.err;
    EXPECT_EQ(dosbox.d().Read("d/OUT.TXT"), SaysWhole(MemberBytes(zip, expected)));
  }
}

// The same disk rotated in place: DOSDRIVE_C names the image, and DOSBox
// starts the new WIN.COM from it.
TEST_F(InDosBox, APartitionedImageRotatedInPlaceStartsTheNextPicture) {
  for (const char* tool : {kMkfsFat, kFsckFat, "/sbin/sfdisk"})
    ASSERT_EQ(access(tool, X_OK), 0) << tool << " is missing: scripts/deps.sh installs it";
  ASSERT_TRUE(HaveProgram("mcopy")) << "mtools is missing: scripts/deps.sh installs it";
  const DiskImage disk = MakeDiskImage(scratch, "hdd.img", ImageKind::kFat16Disk, drive.root());

  for (const char* expected : {"CHECKS.RLE", "KAVRIN.RLE"}) {
    SCOPED_TRACE(expected);
    RunOptions options;
    options.env["DOSDRIVE_C"] = disk.path;
    options.unset.push_back("COMSPEC");
    const RunResult rotated = testing::Run({Program("kavrin"), "{*}"}, options);
    ASSERT_EQ(rotated.exit_code, 0) << rotated.out << rotated.err;
    EXPECT_EQ(FsckProblems(disk), "");
    scratch.Write("RLE.ZIP", ReadFromImage(disk, "WINDOWS/RLE/RLE.ZIP"));
    ASSERT_EQ(ArchiveComment(scratch.Path("RLE.ZIP")), expected);
    const RunResult ran = dosbox.RunBatch(
        MountImage(disk.path, disk.cylinders, disk.heads, disk.sectors), kStartWinCom);
    ASSERT_EQ(ran.exit_code, 0) << ran.out << ran.err;
    EXPECT_EQ(dosbox.d().Read("d/OUT.TXT"),
              SaysWhole(MemberBytes(scratch.Path("RLE.ZIP"), expected)));
  }
}

}  // namespace
}  // namespace kavrin::testing
