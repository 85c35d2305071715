#pragma once
// Stand-ins for the two fixed pieces of WIN.COM, made by us and marked as
// such in their bytes, so that a sample drive holds nothing from Windows.
// Both are assembled from stand_in_loader.asm and stand_in_logo.asm.

#include <cstdint>
#include <vector>

namespace kavrin {

// A DOS .COM program that prints "Kavrin stand-in loader - not Windows".
// Run as WIN.COM, it then checks that the stand-in logo routine follows it
// and a whole 4-bit run-length picture follows that up to the file's end,
// has the routine show the picture, and prints where they start and the
// picture's width, height, bits per pixel and compression; exit code 0
// when all is there, else 1. "WIN /D" writes the screen to PLANES.DMP.
std::vector<uint8_t> StandInLoader();

// The logo routine: shows the picture behind it in VGA mode 12h with the
// picture's own colours, for a key or a few seconds. It starts with
// "KVLOGO" and its own length as a 16-bit little-endian word, which is how
// the loader finds the picture behind it, then its two entries.
std::vector<uint8_t> StandInLogoRoutine();

}  // namespace kavrin
