#pragma once
// From any picture file to a 640x480 16-colour logo within a byte budget,
// at the best quality the budget allows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "logo/make/fit_image.h"
#include "logo/make/make_error.h"
#include "logo/make/palette_choice.h"
#include "logo/make/rgb_image.h"
#include "rle/picture.h"
#include "rle/rle_format.h"

namespace kavrin {

// Whether the search carries error from pixel to pixel and row to row:
// looks better from a distance on gradients and textures, scores lower on
// plain PSNR and SSIM, and adds texture to flat colour.
enum class Dither {
  kAuto,    // where the picture is not flat colour (FlatAreas); not at all
            // when most of it is
  kAlways,  // everywhere
  kNever,
};

struct MakeOptions {
  Fit fit = Fit::kContain;
  Rgb background{0, 0, 0};
  PaletteChoice palette = PaletteChoice::kAuto;
  Dither dither = Dither::kAuto;
  size_t budget = kMaxLogoBytes;  // the whole file, headers included
  int threads = 0;                // 0: one per processor this process may use
};

struct LogoReport {
  size_t bytes = 0;
  size_t budget = 0;
  double psnr = 0;          // dB on RGB against the fitted picture
  double ssim = 0;          // on luma, Gaussian window sigma 1.5
  double blurred_psnr = 0;  // dB after blurring both with sigma 1.5
  double dithered = 0;      // the share of the pixels error was carried to, 0 to 1
};

struct MadeLogo {
  std::vector<uint8_t> bytes;  // the .RLE file
  Picture picture{0, 0};
  Palette palette{};
  RgbImage fitted;  // the picture the logo stands for, fitted to 640x480
  LogoReport report;
  std::string note;  // how the picture was read, for the user ("" for nothing to say)
};

// Throws MakeError, whose message names the file and the reason:
// "cannot read x.png: ...", "x.png: a budget of 3000 bytes is below the
// smallest logo, 3962 bytes".
MadeLogo MakeLogo(const std::string& path, const MakeOptions& options);
// The same from the picture LoadFitted made of a file; `name` stands in
// messages.
MadeLogo MakeFittedLogo(RgbImage fitted, const std::string& name, const MakeOptions& options);

}  // namespace kavrin
