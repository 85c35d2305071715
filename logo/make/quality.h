#pragma once
// How close a logo comes to the picture it stands for. Both pictures must
// be of the same size.

#include <array>
#include <vector>

#include "logo/make/rgb_image.h"

namespace kavrin {

// Peak signal-to-noise ratio over the R, G and B samples, in dB; infinity
// for identical pictures.
double Psnr(const RgbImage& a, const RgbImage& b);
// Mean structural similarity of the luma (BT.601) with a Gaussian window of
// sigma 1.5 (11 taps), over the pixels the whole window covers. `threads`
// share the blurring; the result is the same on any number.
double Ssim(const RgbImage& a, const RgbImage& b, int threads = 1);
// PSNR after blurring both with a Gaussian of sigma 1.5: roughly what the
// eye sees from a little further away. `threads` as for Ssim.
double BlurredPsnr(const RgbImage& a, const RgbImage& b, int threads = 1);
// BlurredPsnr's Gaussian: sigma 1.5, kBlurRadius taps either side of the
// centre, normalised to sum to 1.
constexpr int kBlurRadius = 5;
std::array<double, 2 * kBlurRadius + 1> BlurKernel();
// A plane of width x height samples, row by row, blurred with the Gaussian
// BlurredPsnr uses; the edge samples repeat outwards.
std::vector<double> BlurPlane(std::vector<double> plane, int width, int height);

}  // namespace kavrin
