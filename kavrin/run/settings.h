#pragma once
// The run's settings: defaults, then the command line.

#include "dos/text.h"

namespace kavrin {

struct Settings {
  Text WindowsDir = "\\WINDOWS\\";   // always ends with a backslash
  Text LogoDir = "\\WINDOWS\\RLE\\";  // always ends with a backslash
  bool QuietMode = false;
};

}  // namespace kavrin
