#pragma once
// Where a picture is drawn in flat colour: pixel art, logos, screenshots,
// line drawings. Carrying the error there only adds texture (woven stripes
// in a flat area the palette lacks, dotted outlines along anti-aliased
// edges), while on gradients and textures it is what makes them look
// right. Pure.

#include <cstdint>
#include <vector>

#include "logo/make/rgb_image.h"

namespace kavrin {

// 1 for each pixel (top row first) in or beside flat colour, else 0. Flat
// colour: a pixel with a neighbour of exactly its colour and no gentle
// slope near it (neighbours a step or two of 8 bits apart where little
// else changes, as in a gradient, a sky or soft shading). Beside: within
// kFlatReach pixels of it, which takes in anti-aliased edges. A photo,
// whose colours change every pixel, and an 8-bit gradient have (almost)
// none.
constexpr int kFlatReach = 2;
std::vector<uint8_t> FlatAreas(const RgbImage& image);

// The share of the pixels FlatAreas marks, 0 to 1.
double FlatShare(const std::vector<uint8_t>& flat);

}  // namespace kavrin
