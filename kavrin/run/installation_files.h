#pragma once
// Every file of the installation a run of kavrin or kavrin-logo may open:
// the two pieces, WIN.COM, WINCOM.SAV and RLE.ZIP, as DOS paths.

#include <vector>

#include "dos/text.h"
#include "kavrin/run/settings.h"

namespace kavrin {

inline std::vector<Text> InstallationFiles(const Settings& settings) {
  const Text& w = settings.WindowsDir;
  return {w + "SYSTEM\\WIN.CNF", w + "SYSTEM\\VGALOGO.LGO", w + "WIN.COM", w + "WINCOM.SAV",
          settings.LogoDir + "RLE.ZIP"};
}

}  // namespace kavrin
