#include "archive/file_operands.h"

#include <gtest/gtest.h>

#include "dos/file_error.h"
#include "testing/temp_folder.h"

namespace kavrin {
namespace {

// A folder as an emulator leaves it: lower-case names, one name DOS cannot
// see, a folder whose name fits the pattern.
class FileOperandsTest : public ::testing::Test {
 protected:
  FileOperandsTest() {
    for (const char* name : {"bands.rle", "Checks.RLE", "SUNSET.RLE", "landscape.rle",
                             "readme.txt", "sub/kavrin.rle"})
      folder_.Write(name, name);
    folder_.MakeFolder("old.rle");
    DriveMap drives;
    drives.Map('C', folder_.path());
    fs_ = std::make_unique<DosFileSystem>(drives);
  }
  std::vector<Text> Files(const std::vector<Text>& operands) const {
    return FilesToAdd(*fs_, operands);
  }
  std::string Refusal(const std::vector<Text>& operands) const {
    try {
      FilesToAdd(*fs_, operands);
    } catch (const FileError& e) {
      return e.what();
    }
    return "(taken)";
  }

  TempFolder folder_;
  std::unique_ptr<DosFileSystem> fs_;
};

TEST_F(FileOperandsTest, WildcardsMatchWhateverTheCaseAndPlainNamesStayAsGiven) {
  const struct {
    std::vector<Text> operands;
    std::vector<Text> files;
  } cases[] = {
      {{"*.RLE"}, {"BANDS.RLE", "CHECKS.RLE", "SUNSET.RLE"}},
      {{"*.rle"}, {"BANDS.RLE", "CHECKS.RLE", "SUNSET.RLE"}},
      {{"?????.RLE"}, {"BANDS.RLE"}},
      {{"SUB\\*.*"}, {"SUB\\KAVRIN.RLE"}},
      {{"c:sub/k*.rle"}, {"C:SUB/KAVRIN.RLE"}},
      {{"bands.rle", "*.RLE"}, {"BANDS.RLE", "CHECKS.RLE", "SUNSET.RLE"}},
      {{"sub\\kavrin.rle", "readme.txt"}, {"SUB\\KAVRIN.RLE", "README.TXT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operands.front());
    EXPECT_EQ(Files(c.operands), c.files);
  }
}

TEST_F(FileOperandsTest, NamesTheRealReasonForAnOperandItCannotTake) {
  const struct {
    std::vector<Text> operands;
    std::string refusal;
  } cases[] = {
      {{"bands.rle", "landscape.rle"}, "adding landscape.rle: not an 8.3 name, which DOS cannot see"},
      {{"readme.text"}, "adding readme.text: not an 8.3 name, which DOS cannot see"},
      {{"*.BAK"}, "adding *.BAK: no file matches"},
      {{"OLD.*"}, "adding OLD.*: no file matches"},
      {{"MISSING.RLE"}, "adding MISSING.RLE: File not found"},
      {{"NONE\\*.RLE"}, "adding NONE\\*.RLE: Path not found"},
      {{"A+B.RLE"}, "adding A+B.RLE: Bad file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operands.back());
    EXPECT_EQ(Refusal(c.operands), c.refusal);
  }
}

}  // namespace
}  // namespace kavrin
