/*
 * Drives the picture loader from bytes to pixels: first the pure functions on hand-made headers
 * and sizes, then LoadFitted and MakeLogo on files in a temporary folder. The small helpers write
 * integers in either byte order and patch the headers of real pictures, so that a file claims a
 * size its data does not have. The fixture makes its base pictures with ImageMagick, and its tests
 * are skipped where `convert` is not installed. Refusals are checked by the text of the MakeError,
 * successful reads by sample pixels or by PSNR against a lossless copy.
 */
#include "logo/make/picture_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "logo/make/fit_image.h"
#include "logo/make/make_error.h"
#include "logo/make/make_logo.h"
#include "logo/make/quality.h"
#include "testing/temp_drive.h"
#include "testing/temp_folder.h"

namespace kavrin {
namespace {

using namespace std::string_literals;
using testing::HaveProgram;
using testing::Shell;

TEST(SniffFormat, KnowsTheSixFormatsBySignatureAndSvgByItsElement) {
  // The `s` suffix keeps the NUL bytes: as a plain C string, a head such as "II*\0" would end
  // after "II*" and match no TIFF signature. The WAVE case shares RIFF with WebP, so bytes 8 to 11
  // have to decide.
  const struct {
    std::string head;
    PictureFormat format;
  } cases[] = {
      {"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"s, PictureFormat::kPng},
      {"\xff\xd8\xff\xe0\0\x10JFIF"s, PictureFormat::kJpeg},
      {"GIF89a\x40\0"s, PictureFormat::kGif},
      {"GIF87a\x40\0"s, PictureFormat::kGif},
      {"BM\x36\0\0\0"s, PictureFormat::kBmp},
      {"RIFF\x24\0\0\0WEBPVP8 "s, PictureFormat::kWebp},
      {"II*\0\x08\0\0\0"s, PictureFormat::kTiff},
      {"MM\0*\0\0\0\x08"s, PictureFormat::kTiff},
      {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">"s, PictureFormat::kSvg},
      {"RIFF\x24\0\0\0WAVEfmt "s, PictureFormat::kUnknown},
      {"%PDF-1.4"s, PictureFormat::kUnknown},
      {"just some text\n"s, PictureFormat::kUnknown},
      {""s, PictureFormat::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(SniffFormat(c.head), c.format) << c.head;
}

// Little-endian, as BMP and GIF store numbers: byte i is value >> 8 * i cut to 8 bits, so Le(320,
// 2) gives 0x40, 0x01.
std::string Le(uint32_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

TEST(BmpSize, ReadsBothHeaderSizesAndTopDownRows) {
  // 2 + 4 + 4 + 4 = 14 bytes, so whatever a case appends starts at offset 14, where BmpSize reads
  // the size of the second header. The cut-off case then has 20 bytes: enough to read that size,
  // too few for the 26 that a 40-byte header's width and height need.
  const std::string file_header = "BM" + Le(0, 4) + Le(0, 4) + Le(54, 4);
  const struct {
    const char* what;
    std::string head;
    std::optional<PixelSize> size;
  } cases[] = {
      {"information header", file_header + Le(40, 4) + Le(60000, 4) + Le(50000, 4),
       PixelSize{60000, 50000}},
      {"top-down rows", file_header + Le(40, 4) + Le(640, 4) + Le(uint32_t(-480), 4),
       PixelSize{640, 480}},
      {"core header", file_header + Le(12, 4) + Le(320, 2) + Le(200, 2) + Le(1, 2),
       PixelSize{320, 200}},
      {"header of an unknown size", file_header + Le(20, 4) + Le(640, 4) + Le(480, 4),
       std::nullopt},
      {"cut off", file_header + Le(40, 4) + Le(640, 2), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<PixelSize> size = BmpSize(c.head);
    // Fatal, so that below this line both optionals hold a value or neither does, and testing one
    // is enough before both are read.
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (size) {
      EXPECT_EQ(size->width, c.size->width);
      EXPECT_EQ(size->height, c.size->height);
    }
  }
}

// For 10240x7680 the scale is 1/16, and 1/16 * 2 * 8 is exactly 1, so the shrink doubles to 2; one
// pixel less on each side puts the product just over 1 and it stays 1. For 24000x4000 the scales
// are 0.027 across and 0.12 down: contain takes the smaller and reaches 4, while cover and stretch
// take the larger and stay at 1.
TEST(LoadShrink, LeavesEightPixelsForEachKeptAlongTheSideThatKeepsMost) {
  const struct {
    PixelSize size;
    Fit fit;
    int shrink;
  } cases[] = {
      {{640, 480}, Fit::kContain, 1},
      {{4096, 4096}, Fit::kContain, 1},   // a wallpaper: decoded whole
      {{10239, 7679}, Fit::kContain, 1},  // just short of 16 times the frame
      {{10240, 7680}, Fit::kContain, 2},
      {{12000, 8000}, Fit::kContain, 2},  // a 100-megapixel photograph
      {{12000, 8000}, Fit::kCover, 2},
      {{24000, 4000}, Fit::kContain, 4},  // a panorama, contained: its width decides
      {{24000, 4000}, Fit::kCover, 1},    // covered: its height does
      {{24000, 4000}, Fit::kStretch, 1},
      {{65500, 65500}, Fit::kContain, 8},
      {{12000, 8000}, Fit::kNone, 1},       // whole pixels: every one decoded
      {{12000, 8000}, Fit::kPixels, 1},
      {{0, 0}, Fit::kContain, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadShrink(c.size, c.fit), c.shrink) << c.size.width << "x" << c.size.height;
  }
}

// The CRC that ends each PNG chunk, worked out a bit at a time, lowest bit first: the register
// starts as all ones and is inverted at the end.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (const char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// Big-endian, the byte order of the sizes in PNG and JPEG headers.
std::string Be(uint32_t value, int size) {
  std::string bytes;
  for (int i = size - 1; i >= 0; --i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

// A file that cannot be opened comes back as an empty string, not as an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The stream is a temporary, destroyed at the end of the statement, so the file is closed before a
// test hands its path to the loader.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A real PNG whose header chunk claims another size, its CRC made anew.
std::string PngClaiming(std::string png, uint32_t width, uint32_t height) {
  // The width follows the 8-byte signature, the chunk's 4-byte length and its 4-byte type, at
  // offset 16, with the height right after it.
  png.replace(16, 8, Be(width, 4) + Be(height, 4));
  // Must come after the new size is in place. The CRC covers the type and the 13 data bytes, 17
  // from offset 12, but not the length, and is stored behind them at 12 + 17 = 29.
  png.replace(29, 4, Be(Crc32(png.substr(12, 17)), 4));
  return png;
}

// A real JPEG whose frame header claims another size.
std::string JpegClaiming(std::string jpeg, uint16_t width, uint16_t height) {
  // The bytes must hold one of these two markers; the position found is used below without another
  // check.
  size_t frame = jpeg.find("\xff\xc0");                // baseline
  if (frame == std::string::npos) frame = jpeg.find("\xff\xc2");  // progressive
  // Two marker bytes, two of length and one of sample precision come before the sizes, hence + 5.
  // JPEG stores the height first.
  jpeg.replace(frame + 5, 4, Be(height, 2) + Be(width, 2));
  return jpeg;
}

// Gives each test a folder of its own with small valid pictures, which tests use as they are or
// rewrite into broken ones.
class HostilePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick's convert is needed";
    // The fixed seed keeps the plasma picture the same from run to run. A failure here is fatal,
    // so no test body runs without its base pictures.
    ASSERT_EQ(Shell("convert -seed 5 -size 400x300 plasma:fractal -quality 90 photo.jpg && "
                    "convert photo.jpg photo.png && convert photo.jpg -interlace JPEG progressive.jpg && "
                    "convert -size 64x48 xc:red small.png",
                    folder_.path())
                  .exit_code,
              0);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    WriteAll(folder_.Path(name), bytes);
    return folder_.Path(name);
  }
  std::string Read(const std::string& name) const { return ReadAll(folder_.Path(name)); }

  TempFolder folder_;
};

// Each is refused from what it is or claims, with the reason in the message;
// none of them is decoded whole.
TEST_F(HostilePictures, AreRefusedWithTheirReason) {
  // Gives the XInclude in references.svg a real target; its other reference, small.png, comes from
  // SetUp.
  mkdir(folder_.Path("sub").c_str(), 0755);
  WriteAll(folder_.Path("sub/secret.txt"), "the user's own text");
  const std::string jpeg = Read("photo.jpg");
  const std::string png = Read("photo.png");
  // 16000x16000 is 256 million pixels, chosen to lie between the two limits: below 2^28 (268
  // million), so a baseline JPEG or plain PNG gets past the size check and must fail on its
  // missing data, but above 2^26 (67 million), so the progressive JPEG and the GIF are refused for
  // their size.
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"canvas.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000000\" height=\"1000000\">"
       "<rect width=\"100%\" height=\"100%\" fill=\"red\"/></svg>",
       "an SVG drawing"},
      {"references.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
       "xmlns:xi=\"http://www.w3.org/2001/XInclude\" width=\"64\" height=\"48\">"
       "<image xlink:href=\"small.png\" width=\"64\" height=\"48\"/>"
       "<text><xi:include href=\"sub/secret.txt\" parse=\"text\"/></text></svg>",
       "an SVG drawing"},
      {"huge.png", PngClaiming(png, 60000, 60000), "60000x60000 pixels (3600 million), more than"},
      {"huge.jpg", JpegClaiming(jpeg, 65500, 65500),
       "65500x65500 pixels (4290 million), more than"},
      {"huge.bmp", "BM" + Le(0, 4) + Le(0, 4) + Le(54, 4) + Le(40, 4) + Le(60000, 4) + Le(60000, 4),
       "60000x60000 pixels"},
      // Within the limit, but the data stops after the first rows.
      {"cut-claim.png", PngClaiming(png, 16000, 16000), ""},
      {"cut-claim.jpg", JpegClaiming(jpeg, 16000, 16000), ""},
      // Within the limit too, but decoded whole before the first row.
      {"progressive.jpg", JpegClaiming(Read("progressive.jpg"), 16000, 16000),
       "256 million), more than the 67 million kavrin-logo reads of a picture decoded whole"},
      {"canvas.gif",
       "GIF89a"s + Le(16000, 2) + Le(16000, 2) + "\x80\0\0"s + "\0\0\0\xff\xff\xff"s + "," +
           Le(0, 4) + Le(16000, 2) + Le(16000, 2) + "\0\x02\x02\x44\x01\0;"s,
       "256 million), more than the 67 million"},
      {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), ""},
      {"cut.png", png.substr(0, png.size() / 2), ""},
      {"a PDF.png", "%PDF-1.4\n1 0 obj\n", "not a PNG, JPEG, GIF, BMP, WebP or TIFF picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    try {
      LoadFitted(path, Fit::kContain, {0, 0, 0});
      // Reached only if nothing was thrown. It does not end the test, so the remaining cases still
      // run.
      ADD_FAILURE() << "read as a picture";
    } catch (const MakeError& error) {
      const std::string message = error.what();
      // With a start position of 0, rfind can match only at the very beginning, which makes this a
      // prefix test.
      EXPECT_EQ(message.rfind("cannot read " + path + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
  }
}

TEST_F(HostilePictures, APhotographOfAHundredMegapixelsIsRead) {
  // 12000x8500 (102 million pixels) of one colour: a small file, decoded
  // as a camera's would be. libvips writes it a strip at a time.
  StartVips();
  // libvips computes pixels on demand: these two images only describe the picture, and the save
  // below draws the rows through them.
  VipsRef black, blue;
  const double scale[] = {1, 1, 1}, colour[] = {0x33, 0x66, 0xcc};
  ASSERT_EQ(vips_black(black.out(), 12000, 8500, "bands", 3, nullptr), 0);
  // Each band becomes 0 * 1 + colour; "uchar" keeps the result at 8 bits, where vips_linear would
  // otherwise give floats.
  ASSERT_EQ(vips_linear(black.get(), blue.out(), scale, colour, 3, "uchar", TRUE, nullptr), 0);
  ASSERT_EQ(vips_jpegsave(blue.get(), folder_.Path("big.jpg").c_str(), "Q", 90, nullptr), 0)
      << vips_error_buffer();
  // Cover scales by 480 / 8500 = 0.056, and 0.056 * 16 is below 1, so this also goes through the
  // JPEG loader's shrink by 2. The tolerance of 3 below leaves room for JPEG's loss.
  const RgbImage fitted = LoadFitted(folder_.Path("big.jpg"), Fit::kCover, {0, 0, 0});
  const uint8_t* p = fitted.At(320, 240);
  EXPECT_NEAR(p[0], 0x33, 3);
  EXPECT_NEAR(p[1], 0x66, 3);
  EXPECT_NEAR(p[2], 0xcc, 3);
}

// Colour JPEGs as ImageMagick writes them: RGB, and CMYK without a profile.
// Both must give one logo, as near the true picture as each other.
TEST_F(HostilePictures, ACmykJpegGivesTheLogoItsRgbTwinGives) {
  ASSERT_EQ(Shell("convert photo.png -fill black -draw 'rectangle 20,20 120,120' "
                  "-fill white -draw 'rectangle 280,20 380,120' truth.png && "
                  "convert truth.png -quality 95 rgb.jpg && "
                  "convert truth.png -colorspace CMYK -quality 95 cmyk.jpg",
                  folder_.path())
                .exit_code,
            0);
  // Makes sure `convert` really wrote CMYK; otherwise the test would compare two RGB files and
  // prove nothing.
  ASSERT_NE(Shell("identify -format %[colorspace] cmyk.jpg", folder_.path()).out.find("CMYK"),
            std::string::npos);
  MakeOptions options;
  options.fit = Fit::kStretch;
  const RgbImage truth = LoadFitted(folder_.Path("truth.png"), options.fit, {0, 0, 0});
  const RgbImage cmyk = LoadFitted(folder_.Path("cmyk.jpg"), options.fit, {0, 0, 0});
  // Stretched from 400 to 640 across, x = 110 comes from about 69 in the source, and likewise
  // down, well inside the black rectangle from 20 to 120.
  const uint8_t* black = cmyk.At(110, 110);
  EXPECT_LE(black[0] + black[1] + black[2], 12)
      << int(black[0]) << "," << int(black[1]) << "," << int(black[2]);
  const MadeLogo from_rgb = MakeLogo(folder_.Path("rgb.jpg"), options);
  const MadeLogo from_cmyk = MakeLogo(folder_.Path("cmyk.jpg"), options);
  // Each logo is measured against the lossless picture, not against the other: two dithers can
  // differ in many pixels and still be equally close to it.
  const double rgb_db = BlurredPsnr(truth, Render(from_rgb.picture, from_rgb.palette));
  const double cmyk_db = BlurredPsnr(truth, Render(from_cmyk.picture, from_cmyk.palette));
  EXPECT_NEAR(cmyk_db, rgb_db, 1.0);
}

// A profile says what the numbers mean: a CMYK picture made through one
// comes back through it (colours well inside what inks can print).
TEST_F(HostilePictures, ACmykPictureWithAProfileIsReadThroughIt) {
  ASSERT_EQ(Shell("convert -size 400x300 gradient:'#806040'-'#5070a0' mild.png", folder_.path())
                .exit_code,
            0);
  const RgbImage truth = LoadFitted(folder_.Path("mild.png"), Fit::kStretch, {0, 0, 0});
  VipsRef mild(vips_image_new_from_file(folder_.Path("mild.png").c_str(), nullptr)), cmyk;
  ASSERT_NE(mild.get(), nullptr) << vips_error_buffer();
  // Converts to the inks of libvips's built-in CMYK profile and attaches that profile, so that
  // loading the TIFF takes ToSrgb's way through the embedded profile and not its plain ink
  // arithmetic.
  ASSERT_EQ(vips_icc_export(mild.get(), cmyk.out(), "output_profile", "cmyk", nullptr), 0)
      << vips_error_buffer();
  ASSERT_EQ(vips_tiffsave(cmyk.get(), folder_.Path("cmyk.tif").c_str(), nullptr), 0)
      << vips_error_buffer();
  const RgbImage back = LoadFitted(folder_.Path("cmyk.tif"), Fit::kStretch, {0, 0, 0});
  EXPECT_GT(Psnr(truth, back), 35.0);
}

TEST_F(HostilePictures, AnAnimationSaysItsFirstFrameIsUsed) {
  ASSERT_EQ(Shell("convert -size 64x48 xc:red xc:lime xc:blue anim.gif && "
                  "convert -size 64x48 xc:red still.gif",
                  folder_.path())
                .exit_code,
            0);
  const struct {
    const char* file;
    const char* note;
  } cases[] = {{"anim.gif", "the first of its 3 frames is used"}, {"still.gif", ""}};
  for (const auto& c : cases) {
    // A value the loader never produces, so the still picture passes only if LoadFitted really
    // overwrites the note.
    std::string note = "unset";
    const RgbImage fitted = LoadFitted(folder_.Path(c.file), Fit::kCover, {0, 0, 0}, &note);
    EXPECT_EQ(note, c.note) << c.file;
    // Lime and blue have no red at all, so a high red value rules out the later frames.
    EXPECT_GE(fitted.At(320, 240)[0], 250) << c.file;  // red, the first frame
  }
}

}  // namespace
}  // namespace kavrin
