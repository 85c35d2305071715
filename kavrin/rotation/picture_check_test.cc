#include "kavrin/rotation/picture_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "testing/fake_files.h"
#include "testing/logo_bytes.h"

namespace kavrin {
namespace {

// A bitmap's headers as the format is published: the 14-byte file header,
// the 40-byte information header and the palette, then data that is only
// the end-of-bitmap code and its padding.
std::string Bitmap(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                   uint32_t colours = 16) {
  std::string bytes = "BM";
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
  };
  const uint32_t offset = 14 + 40 + 4 * colours;
  const uint32_t data = 1000;
  put(offset + data, 4);  // file size
  put(0, 4);              // reserved
  put(offset, 4);         // where the data starts
  put(40, 4);
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);  // planes
  put(bits, 2);
  put(compression, 4);
  put(data, 4);
  put(2835, 4);  // pixels per metre
  put(2835, 4);
  put(colours, 4);
  put(0, 4);
  bytes.append(4 * colours, '\x55');
  return bytes + std::string("\0\1", 2) + std::string(data - 2, '\0');
}

// A logo of size bytes whose bytes from `from` on are replaced by `with`.
std::string Damaged(size_t size, size_t from, const std::string& with) {
  std::string bytes = testing::LogoBytes(size, 7);
  return bytes.replace(from, with.size(), with);
}

// The signature and header chunk of a 640 by 480 PNG picture.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x02\x80\0\0\x01\xe0\x08\x02\0\0\0", 29) +
                         std::string(200, '\x07');

struct PictureCase {
  const char* what;
  std::string bytes;
  bool logo;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.what; }

class CheckPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(CheckPictureTest, KeepsALogoAndDeletesAnythingElseWith5) {
  const PictureCase& c = GetParam();
  FakeFiles files;
  files.AddFile("PHOTO.RLE", c.bytes);
  uint16_t code = 0;
  try {
    CheckPicture("PHOTO.RLE", files);
  } catch (const DosError& error) {
    code = error.code();
  }
  EXPECT_EQ(code, c.logo ? 0 : dos::kIllegalFunctionCall);
  EXPECT_EQ(files.Exists("PHOTO.RLE"), c.logo);
  EXPECT_EQ(files.OpenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CheckPictureTest,
    ::testing::Values(PictureCase{"a logo", Bitmap(640, 480, 4, 2), true},
                      PictureCase{"a smaller logo", Bitmap(320, 200, 4, 2), true},
                      PictureCase{"a logo with 2 colours", Bitmap(640, 480, 4, 2, 2), true},
                      PictureCase{"a PNG", kPng, false},
                      PictureCase{"an 8-bit RLE bitmap", Bitmap(640, 480, 8, 1, 256), false},
                      PictureCase{"an uncompressed 4-bit bitmap", Bitmap(640, 480, 4, 0), false},
                      PictureCase{"a truncated header", Bitmap(640, 480, 4, 2).substr(0, 40), false},
                      PictureCase{"a header without its palette",
                                  Bitmap(640, 480, 4, 2).substr(0, 60), false},
                      PictureCase{"wider than 640", Bitmap(641, 480, 4, 2), false},
                      PictureCase{"taller than 480", Bitmap(640, 481, 4, 2), false},
                      PictureCase{"rows top-down", Bitmap(640, -480, 4, 2), false},
                      PictureCase{"empty", "", false},
                      PictureCase{"runs that stop short of their end", Damaged(3000, 2990, std::string(10, '\0')),
                                  false},
                      PictureCase{"a run past the end of a row", Damaged(3000, 118, "\xff\x11\xff\x11\xff\x11"),
                                  false},
                      PictureCase{"data after the end", Damaged(3001, 3000, "\x07"), false},
                      PictureCase{"a whole logo of noise", testing::LogoBytes(47608, 3), true},
                      PictureCase{"a logo one byte past the limit", testing::LogoBytes(47609, 3),
                                  false}));

TEST(CheckPicture, APictureThatIsNotThereIs53AndNothingIsDeleted) {
  FakeFiles files;
  try {
    CheckPicture("B.RLE", files);
    FAIL() << "no error";
  } catch (const DosError& error) {
    EXPECT_EQ(error.code(), dos::kFileNotFound);
  }
  for (const std::string& entry : files.log()) EXPECT_EQ(entry.rfind("DELETE", 0), std::string::npos);
}

}  // namespace
}  // namespace kavrin
