#include "logo/make/fit_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "logo/make/make_error.h"
#include "testing/picture_fixtures.h"

namespace kavrin {
namespace {

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

Rgb At(const RgbImage& image, int x, int y) {
  const uint8_t* p = image.At(x, y);
  return {p[0], p[1], p[2]};
}

// Within `slack` on each channel, for lossy formats.
bool Near(Rgb a, Rgb b, int slack) {
  return std::abs(a.r - b.r) <= slack && std::abs(a.g - b.g) <= slack && std::abs(a.b - b.b) <= slack;
}

// Points well away from the edges the resampling blurs.
TEST(FitImageTest, EachFitPlacesThePictureInTheFrame) {
  struct Point { int x, y; Rgb colour; };
  struct Case {
    const char* name;
    const char* file;
    Fit fit;
    std::vector<Point> points;
  };
  // wide-red is 200x100 red; halves is 200x100, green left, red right.
  const Case cases[] = {
      {"contain: 640x320 between blue bars", "wide-red.png", Fit::kContain,
       {{320, 40, kBlue}, {320, 84, kRed}, {320, 395, kRed}, {320, 440, kBlue}, {2, 240, kRed}}},
      {"cover: 960x480 with 160 cut off each side", "halves.png", Fit::kCover,
       {{10, 240, kGreen}, {150, 10, kGreen}, {330, 240, kRed}, {630, 470, kRed}}},
      {"stretch: each half 320 wide", "halves.png", Fit::kStretch,
       {{300, 5, kGreen}, {340, 475, kRed}}},
      {"contain: halves between bars", "halves.png", Fit::kContain,
       {{300, 40, kBlue}, {300, 240, kGreen}, {340, 240, kRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbImage fitted = LoadFitted(TestPicture(c.file), c.fit, kBlue);
    ASSERT_EQ(fitted.width, 640);
    ASSERT_EQ(fitted.height, 480);
    for (const Point& p : c.points) {
      EXPECT_TRUE(Near(At(fitted, p.x, p.y), p.colour, 2)) << "at " << p.x << ", " << p.y;
    }
  }
}

TEST(FitImageTest, ReadsEveryFormatUsersHave) {
  const int slack_of[] = {2, 12, 2, 2, 12, 2};
  const char* files[] = {"halves.png", "halves.jpg", "halves.gif", "halves.bmp", "halves.webp", "halves.tif"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(files[i]);
    const RgbImage fitted = LoadFitted(TestPicture(files[i]), Fit::kStretch, kBlue);
    EXPECT_TRUE(Near(At(fitted, 100, 240), kGreen, slack_of[i]));
    EXPECT_TRUE(Near(At(fitted, 540, 240), kRed, slack_of[i]));
  }
}

TEST(FitImageTest, TransparencyTakesTheBackgroundAndGreyBecomesRgb) {
  const Rgb white{255, 255, 255};
  EXPECT_TRUE(Near(At(LoadFitted(TestPicture("clear.png"), Fit::kCover, white), 320, 240), white, 1));
  EXPECT_TRUE(Near(At(LoadFitted(TestPicture("grey.png"), Fit::kCover, white), 320, 240),
                   (Rgb{100, 100, 100}), 1));
}

// Against Pillow's nearest-neighbour enlargement and crop, pasted centred
// on the background: byte for byte, as nothing is resampled.
TEST(FitImageTest, WholePixelsAndNoneGiveThePicturesOwnColours) {
  struct Case {
    const char* picture;
    Fit fit;
    const char* expected;  // raw 640x480 RGB from make_fixtures.py; "" when refused
  };
  const Case cases[] = {
      {"icon32", Fit::kPixels, "icon32.pixels.rgb"},  // 15 times: 480x480
      {"sprite", Fit::kPixels, "sprite.pixels.rgb"},  // 6 times: 600x300
      {"icon32", Fit::kNone, "icon32.none.rgb"},
      {"big", Fit::kNone, "big.none.rgb"},           // 700x500: the middle
      {"tall", Fit::kNone, "tall.none.rgb"},         // 7x481: the top 480 rows
      {"tall", Fit::kPixels, ""},
      {"big", Fit::kPixels, ""},
  };
  for (const Case& c : cases) {
    const std::string path = TestPicture(std::string(c.picture) + ".png");
    SCOPED_TRACE(path);
    if (*c.expected == '\0') {
      try {
        LoadFitted(path, c.fit, kBlue);
        ADD_FAILURE() << "no error";
      } catch (const MakeError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cannot fit " + path + " by whole pixels: it is ", 0),
                  0u)
            << e.what();
      }
      continue;
    }
    const RgbImage fitted = LoadFitted(path, c.fit, kBlue);
    const std::string expected = TestPictures().Read(c.expected);
    ASSERT_EQ(expected.size(), fitted.rgb.size());
    EXPECT_TRUE(std::equal(fitted.rgb.begin(), fitted.rgb.end(),
                           reinterpret_cast<const uint8_t*>(expected.data())));
  }
}

// The column where a row crosses from dark to bright red (or the row where
// a column crosses in green), to a fraction of a pixel: the count of dark
// pixels, each partly dark one counted by how dark it is.
double EdgeAt(const uint8_t* rgb, int x, int y, bool across) {
  const int n = across ? 640 : 480, channel = across ? 0 : 1;
  const double low = across ? 20 : 40, high = across ? 230 : 200;
  double dark = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t* p = rgb + 3 * (size_t(across ? i : x) + size_t(across ? y : i) * 640);
    dark += std::clamp((high - p[channel]) / (high - low), 0.0, 1.0);
  }
  return dark;
}

double PsnrOf(const uint8_t* a, const uint8_t* b, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
  return 10 * std::log10(255.0 * 255.0 * double(n) / std::max(sum, 1e-9));
}

// Enlarged or reduced, a picture lands where Pillow's and ImageMagick's
// Lanczos put it: pixel centres aligned, the edges in the middle of the
// frame. Enlarging by corners instead moves them half a pixel.
TEST(FitImageTest, ResizingMatchesPillowAndImageMagick) {
  struct Case {
    const char* name;
    double least_psnr;  // dB against each peer
  };
  // The peers stand 63.5, 72.5 and 47.8 dB apart on these (they differ
  // in their kernels' tails); enlarging by corners scores 44.2 on the
  // edges and 36.5 on the waves.
  const Case cases[] = {{"edges-small", 46}, {"edges-big", 65}, {"waves", 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbImage fitted =
        LoadFitted(TestPicture(std::string(c.name) + ".png"), Fit::kContain, kBlue);
    for (const char* peer : {"pillow", "magick"}) {
      SCOPED_TRACE(peer);
      const std::string expected = TestPictures().Read(std::string(c.name) + "." + peer + ".rgb");
      ASSERT_EQ(expected.size(), fitted.rgb.size());
      const auto* theirs = reinterpret_cast<const uint8_t*>(expected.data());
      const double psnr = PsnrOf(fitted.rgb.data(), theirs, fitted.rgb.size());
      EXPECT_GT(psnr, c.least_psnr);
      if (c.name[0] != 'e') continue;
      for (const bool across : {true, false}) {
        EXPECT_NEAR(EdgeAt(fitted.rgb.data(), 100, 100, across), EdgeAt(theirs, 100, 100, across),
                    0.1)
            << (across ? "across" : "down");
      }
    }
  }
}

TEST(FitImageTest, AFileThatCannotBeReadIsNamedInTheError) {
  for (const std::string& path :
       {TestPicture("missing.png"), TestPicture("not-a-picture.png"), TestPictures().path()}) {
    SCOPED_TRACE(path);
    try {
      LoadFitted(path, Fit::kContain, kBlue);
      ADD_FAILURE() << "no error";
    } catch (const MakeError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("cannot read " + path + ": ", 0), 0u) << message;
      EXPECT_GT(message.size(), ("cannot read " + path + ": ").size()) << message;
    }
  }
}

}  // namespace
}  // namespace kavrin
