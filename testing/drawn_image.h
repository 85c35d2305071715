#pragma once
// A picture drawn pixel by pixel from a function of (x, y), for tests.

#include <functional>

#include "logo/make/rgb_image.h"

namespace kavrin {

inline RgbImage Drawn(int w, int h, const std::function<Rgb(int, int)>& pixel) {
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = pixel(x, y);
      uint8_t* p = image.At(x, y);
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  }
  return image;
}

}  // namespace kavrin
