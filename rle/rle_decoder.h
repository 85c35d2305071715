#pragma once
// A strict reader of 4-bit run-length logos: the picture only when the
// headers are sound and the runs decode cleanly to the end-of-bitmap code.

#include <cstdint>
#include <span>
#include <string>

#include "rle/picture.h"
#include "rle/rle_header.h"

namespace kavrin {

struct DecodedRle {
  RleHeader header;
  Picture picture{0, 0};  // pixels a move skipped over are colour 0
  std::string error;      // for people, e.g. "at byte 130: a run past the end of a row"
  bool ok() const { return error.empty(); }
};

DecodedRle DecodeRle(std::span<const uint8_t> file);
// The same checks without making the picture: DecodeRle's error, "" for a
// file it decodes.
std::string RleFault(std::span<const uint8_t> file);

}  // namespace kavrin
