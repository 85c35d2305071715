#pragma once
// Test support: pictures that the rotation takes for logos.

#include <cstddef>
#include <string>

namespace kavrin::testing {

// size bytes (at least kRleHeaderBytes + 2): a 640 by 480 4-bit run-length
// bitmap whose runs, to their end-of-bitmap code, hold noise that is the
// same for the same seed, so that no compression shrinks it much.
std::string LogoBytes(size_t size, unsigned seed);

}  // namespace kavrin::testing
