#pragma once
// One row's search: a shortest path over run choices (one- and two-colour
// encoded runs, even absolute runs) costing squared error + lambda x
// bytes, with or without carrying each pixel's error to the next.

#include <cstdint>
#include <span>
#include <vector>

#include "rle/rle_format.h"

namespace kavrin {

// The palette as floats, in the space the error is weighed in.
struct RowColours {
  float rgb[kPaletteColours][3];
};

inline float SquaredDistance(const float* a, const float* b) {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// What each choice costs, at lambda per byte.
struct RowCosts {
  float start_encoded, start_absolute;  // the two-byte code of a new run
  float continue_encoded, absolute_pixel, continue_absolute, pad;
};
RowCosts CostsFor(double lambda);

struct RowRun {
  int start, length;
  bool absolute;
};

struct SearchedRow {
  std::vector<uint8_t> indices;  // each pixel's colour
  std::vector<RowRun> runs;      // in order, covering the row
};

// The codes that draw `row` by `runs`, splitting the runs longer than one
// code holds.
std::vector<uint8_t> RowCodes(std::span<const uint8_t> row, const std::vector<RowRun>& runs);

// The lanes the search weighs its states in: the widest the processor
// has (8 with AVX2) or 4. The results are the same.
enum class RowLanes { kWidest, kFour };
int LaneCount(RowLanes lanes);

// `target`: `width` RGB triples. `carry`: with dithering, the share of a
// pixel's error that the next pixel takes on; 0 for none. `flat`, when not
// null: 1 for each pixel that neither takes nor passes on error.
SearchedRow SearchRow(const float* target, int width, const RowColours& colours,
                      const RowCosts& costs, float carry, const uint8_t* flat,
                      RowLanes lanes = RowLanes::kWidest);

}  // namespace kavrin
