#include "logo/make/fit_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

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

// The source pixels under the central lobe of pixel i of a side of
// `source` pixels resampled to `fitted`, centres aligned: reduced, those
// whose centres lie within one reduction factor of its centre; enlarged,
// the two it lies between.
std::pair<int, int> Lobe(int source, int fitted, int i) {
  int low = i, high = i;
  if (fitted < source) {
    const double factor = double(source) / fitted, centre = (i + 0.5) * factor - 0.5;
    low = int(std::ceil(centre - factor));
    high = int(std::floor(centre + factor));
  } else if (fitted > source) {
    low = int(std::floor((i + 0.5) * source / fitted - 0.5));
    high = low + 1;
  }
  low = std::clamp(low, 0, source - 1);
  return {low, std::clamp(high, low, source - 1)};
}

// Each byte of a 640x480 fit of a width x height source, resampled to
// sized (its middle kept), brought within the source's values under its
// lobe.
std::vector<uint8_t> WithinLobes(const uint8_t* fit, const uint8_t* source, int width, int height,
                                 int sized_width, int sized_height) {
  std::vector<uint8_t> out(fit, fit + 640 * 480 * 3);
  for (int y = 0; y < 480; ++y) {
    const auto [top, bottom] = Lobe(height, sized_height, y + (sized_height - 480) / 2);
    for (int x = 0; x < 640; ++x) {
      const auto [left, right] = Lobe(width, sized_width, x + (sized_width - 640) / 2);
      for (int c = 0; c < 3; ++c) {
        uint8_t low = 255, high = 0;
        for (int sy = top; sy <= bottom; ++sy) {
          for (int sx = left; sx <= right; ++sx) {
            const uint8_t v = source[(size_t(sy) * width + sx) * 3 + c];
            low = std::min(low, v);
            high = std::max(high, v);
          }
        }
        uint8_t& v = out[(size_t(y) * 640 + x) * 3 + c];
        v = std::clamp(v, low, high);
      }
    }
  }
  return out;
}

// Enlarged or reduced, a picture lands where Pillow's and ImageMagick's
// Lanczos put it: pixel centres aligned, the edges in the middle of the
// frame (enlarging by corners instead moves them half a pixel). And it
// keeps to the colours under each pixel's central lobe, where the peers
// ring: beside a hard edge their overshoot is a halo of new colours on
// flat colour. So ours must stay within each lobe's colours, and match
// the peers once theirs are brought within them too.
TEST(FitImageTest, ResizingMatchesPillowAndImageMagickWithoutTheirRinging) {
  struct Case {
    const char* name;
    Fit fit;
    int width, height;              // the source's
    int sized_width, sized_height;  // resampled, before the middle is kept
    double least_psnr;              // dB against each peer brought within the lobes
  };
  // The peers stand 63.5, 72.5, 47.8, 55.0, 62.1, 60.8 and 57.9 dB apart
  // on these (70.7, 77.3, 48.1, 57.9, 66.6, 64.5 and 61.5 within the
  // lobes); as they are, with their ringing, ours is 40.8, 65.4, 45.9,
  // 38.3, 46.4, 47.3 and 39.5 dB from the nearer of them.
  const Case cases[] = {
      {"edges-small", Fit::kContain, 64, 48, 640, 480, 60},
      {"edges-big", Fit::kContain, 1280, 960, 640, 480, 70},
      {"waves", Fit::kContain, 96, 72, 640, 480, 45},
      {"shapes-small", Fit::kContain, 200, 150, 640, 480, 50},
      {"shapes-big", Fit::kContain, 1000, 750, 640, 480, 63},
      {"shapes-wide", Fit::kCover, 1000, 600, 800, 480, 62},    // 80 columns cut each side
      {"shapes-strip", Fit::kStretch, 1000, 150, 640, 480, 54},  // reduced across, enlarged down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const RgbImage fitted = LoadFitted(TestPicture(name + ".png"), c.fit, kBlue);
    const std::string source = TestPictures().Read(name + ".source.rgb");
    ASSERT_EQ(source.size(), size_t(c.width) * c.height * 3);
    const auto* pixels = reinterpret_cast<const uint8_t*>(source.data());
    auto within = [&](const uint8_t* fit) {
      return WithinLobes(fit, pixels, c.width, c.height, c.sized_width, c.sized_height);
    };
    EXPECT_TRUE(within(fitted.rgb.data()) == fitted.rgb);
    for (const char* peer : {"pillow", "magick"}) {
      SCOPED_TRACE(peer);
      const std::string expected = TestPictures().Read(name + "." + peer + ".rgb");
      ASSERT_EQ(expected.size(), fitted.rgb.size());
      const auto* theirs = reinterpret_cast<const uint8_t*>(expected.data());
      const std::vector<uint8_t> theirs_within = within(theirs);
      EXPECT_FALSE(theirs_within == std::vector<uint8_t>(theirs, theirs + expected.size()));
      EXPECT_GT(PsnrOf(fitted.rgb.data(), theirs_within.data(), theirs_within.size()),
                c.least_psnr);
      if (name.rfind("edges", 0) != 0) continue;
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
