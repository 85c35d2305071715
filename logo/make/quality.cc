#include "logo/make/quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "logo/make/parallel.h"

namespace kavrin {
namespace {

constexpr int kRadius = kBlurRadius;
constexpr double kBlurSigma = 1.5;
using Kernel = std::array<double, 2 * kRadius + 1>;

Kernel Gaussian(double sigma) {
  Kernel k;
  double sum = 0;
  for (int i = -kRadius; i <= kRadius; ++i) sum += k[i + kRadius] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& v : k) v /= sum;
  return k;
}

// One plane of doubles.
struct Plane {
  int width, height;
  std::vector<double> v;
  double& At(int x, int y) { return v[size_t(y) * width + x]; }
  double At(int x, int y) const { return v[size_t(y) * width + x]; }
};

// Separable blur; the edge pixels repeat outwards. Each row is padded
// once and the columns are summed row by row, so both loops run as plain
// vector code.
Plane Blur(const Plane& in, const Kernel& k) {
  const int w = in.width, h = in.height;
  Plane across{w, h, std::vector<double>(in.v.size())}, out = across;
  std::vector<double> line(size_t(w) + 2 * kRadius);
  for (int y = 0; y < h; ++y) {
    const double* row = &in.v[size_t(y) * w];
    for (int x = 0; x < w + 2 * kRadius; ++x) line[x] = row[std::clamp(x - kRadius, 0, w - 1)];
    double* to = &across.v[size_t(y) * w];
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int i = 0; i <= 2 * kRadius; ++i) s += k[i] * line[x + i];
      to[x] = s;
    }
  }
  for (int y = 0; y < h; ++y) {
    double* to = &out.v[size_t(y) * w];
    for (int i = 0; i <= 2 * kRadius; ++i) {
      const double* from = &across.v[size_t(std::clamp(y + i - kRadius, 0, h - 1)) * w];
      for (int x = 0; x < w; ++x) to[x] += k[i] * from[x];
    }
  }
  return out;
}

Plane Channel(const RgbImage& image, int channel) {
  Plane p{image.width, image.height, std::vector<double>(size_t(image.width) * image.height)};
  for (size_t i = 0; i < p.v.size(); ++i) p.v[i] = image.rgb[3 * i + channel];
  return p;
}

Plane Luma(const RgbImage& image) {
  Plane p{image.width, image.height, std::vector<double>(size_t(image.width) * image.height)};
  for (size_t i = 0; i < p.v.size(); ++i) {
    const uint8_t* c = &image.rgb[3 * i];
    p.v[i] = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
  }
  return p;
}

Plane Product(const Plane& a, const Plane& b) {
  Plane p = a;
  for (size_t i = 0; i < p.v.size(); ++i) p.v[i] *= b.v[i];
  return p;
}

double PsnrOf(double squared_error, size_t samples) {
  if (squared_error == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * samples / squared_error);
}

}  // namespace

double Psnr(const RgbImage& a, const RgbImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - b.rgb[i];
    sum += d * d;
  }
  return PsnrOf(sum, a.rgb.size());
}

std::array<double, 2 * kBlurRadius + 1> BlurKernel() { return Gaussian(kBlurSigma); }

std::vector<double> BlurPlane(std::vector<double> plane, int width, int height) {
  return Blur(Plane{width, height, std::move(plane)}, Gaussian(kBlurSigma)).v;
}

double BlurredPsnr(const RgbImage& a, const RgbImage& b, int threads) {
  const Kernel k = Gaussian(kBlurSigma);
  // Each picture's channels blurred, a's and b's in turn.
  std::array<Plane, 6> blurred;
  ParallelFor(6, threads, [&](int i) { blurred[i] = Blur(Channel(i % 2 ? b : a, i / 2), k); });
  double sum = 0;
  for (int c = 0; c < 3; ++c) {
    const Plane &pa = blurred[2 * c], &pb = blurred[2 * c + 1];
    for (size_t i = 0; i < pa.v.size(); ++i) sum += (pa.v[i] - pb.v[i]) * (pa.v[i] - pb.v[i]);
  }
  return PsnrOf(sum, a.rgb.size());
}

double Ssim(const RgbImage& a, const RgbImage& b, int threads) {
  const Kernel k = Gaussian(1.5);
  const Plane x = Luma(a), y = Luma(b);
  // The means, the squares' means and the product's mean.
  std::array<Plane, 5> blurred;
  ParallelFor(5, threads, [&](int i) {
    const Plane& first = i == 0 || i == 2 || i == 4 ? x : y;
    const Plane& second = i == 2 ? x : y;
    blurred[i] = Blur(i < 2 ? first : Product(first, second), k);
  });
  const Plane &mx = blurred[0], &my = blurred[1], &xx = blurred[2], &yy = blurred[3],
              &xy = blurred[4];
  constexpr double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
  double sum = 0;
  size_t n = 0;
  for (int j = kRadius; j < a.height - kRadius; ++j) {
    for (int i = kRadius; i < a.width - kRadius; ++i) {
      const double ux = mx.At(i, j), uy = my.At(i, j);
      const double vx = xx.At(i, j) - ux * ux, vy = yy.At(i, j) - uy * uy;
      const double cov = xy.At(i, j) - ux * uy;
      sum += (2 * ux * uy + c1) * (2 * cov + c2) / ((ux * ux + uy * uy + c1) * (vx + vy + c2));
      ++n;
    }
  }
  return n == 0 ? 1.0 : sum / n;
}

}  // namespace kavrin
