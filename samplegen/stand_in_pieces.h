#pragma once
// Stand-ins for the two fixed pieces of WIN.COM, made by us and marked as
// such in their bytes, so that a sample drive holds nothing from Windows.

#include <cstdint>
#include <vector>

namespace kavrin {

// A tiny 8086 .COM program that prints "Kavrin stand-in loader - not
// Windows" and exits with code 0; run as WIN.COM it shows what it is.
std::vector<uint8_t> StandInLoader();

// Marked text in the place of the logo routine; never executed, since the
// loader exits before reaching it.
std::vector<uint8_t> StandInLogoRoutine();

}  // namespace kavrin
