#include "logo/make_settings.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

struct ColourCase {
  const char* text;
  std::optional<Rgb> colour;
};

class ParseColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ParseColourTest, ReadsHexAndNames) {
  EXPECT_EQ(ParseColour(GetParam().text), GetParam().colour) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseColourTest,
    ::testing::Values(ColourCase{"#1a2B3c", Rgb{0x1A, 0x2B, 0x3C}}, ColourCase{"1a2b3c", Rgb{0x1A, 0x2B, 0x3C}},
                      ColourCase{"#fff", Rgb{0xFF, 0xFF, 0xFF}}, ColourCase{"#0a0", Rgb{0, 0xAA, 0}},
                      ColourCase{"White", Rgb{0xFF, 0xFF, 0xFF}}, ColourCase{"navy", Rgb{0, 0, 0xAA}},
                      ColourCase{"#12345", std::nullopt}, ColourCase{"#gg0000", std::nullopt},
                      ColourCase{"", std::nullopt}, ColourCase{"rosy", std::nullopt}));

struct NameCase {
  const char* path;
  const char* name;
};

class LogoNameForTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LogoNameForTest, IsTheEightThreeFormWithRle) {
  EXPECT_EQ(LogoNameFor(GetParam().path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Table, LogoNameForTest,
                         ::testing::Values(NameCase{"photos/sunset.jpg", "SUNSET.RLE"},
                                           NameCase{"Sunset at sea.jpeg", "SUNSETAT.RLE"},
                                           NameCase{"landscape.tar.png", "LANDSCAP.RLE"},
                                           NameCase{"LOGO.RLE", "LOGO.RLE"},
                                           NameCase{"...png", ""}));

TEST(MakeOptionsFrom, ReadsEachOptionAndRefusesWrongWords) {
  const OptionSpec* specs = kMakeOptions;
  const std::vector<std::string> args = {"--fit=cover", "--background=#ff0000", "--palette=vga",
                                         "--plain"};
  const MakeOptions made = MakeOptionsFrom(ParseOptions({specs, std::size(kMakeOptions)}, args), 1234);
  EXPECT_EQ(made.fit, Fit::kCover);
  EXPECT_EQ(made.background, (Rgb{0xFF, 0, 0}));
  EXPECT_EQ(made.palette, PaletteChoice::kVga);
  EXPECT_EQ(made.dither, Dither::kNever);
  EXPECT_EQ(made.budget, 1234u);
  for (const auto& [words, dither] :
       {std::pair{std::vector<std::string>{}, Dither::kAuto},
        std::pair{std::vector<std::string>{"--dither"}, Dither::kAlways}}) {
    EXPECT_EQ(MakeOptionsFrom(ParseOptions({specs, std::size(kMakeOptions)}, words), 1).dither,
              dither);
  }
  for (const auto& [word, fit] : {std::pair{"--fit=contain", Fit::kContain},
                                  std::pair{"--fit=stretch", Fit::kStretch},
                                  std::pair{"--fit=pixels", Fit::kPixels},
                                  std::pair{"--fit=none", Fit::kNone}}) {
    const std::vector<std::string> one = {word};
    EXPECT_EQ(MakeOptionsFrom(ParseOptions({specs, std::size(kMakeOptions)}, one), 1).fit, fit) << word;
  }
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--fit=zoom"}, {"--palette=ega"}, {"--background=rosy"},
        {"--plain", "--dither"}}) {
    EXPECT_THROW(MakeOptionsFrom(ParseOptions({specs, std::size(kMakeOptions)}, wrong), 1),
                 std::invalid_argument)
        << wrong[0];
  }
}

}  // namespace
}  // namespace kavrin
