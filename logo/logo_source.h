#pragma once
// The logo a command names: a member of RLE.ZIP, an .RLE file, or the
// picture inside WIN.COM (after WIN.CNF and VGALOGO.LGO).

#include <string>

#include "logo/installation.h"

namespace kavrin {

struct LogoBytes {
  std::string label;  // what messages call it: "RLE.ZIP member SUNSET.RLE", a path
  std::string bytes;
  bool host_file = false;  // a file given by its host path, not a WIN.COM: may be any picture
};

// Pure. The picture after the two pieces in WIN.COM; "" in why_not when
// WIN.COM does not begin with them.
std::string PictureInWinCom(const std::string& win_com, const std::string& loader,
                            const std::string& logo_code, std::string& why_not);

// A path with a slash, or a file that exists, is a host file (one named
// WIN.COM gives the picture inside it); the word WIN.COM is the
// installation's WIN.COM; anything else names a member of RLE.ZIP.
// LogoError or FileError naming the file and the reason.
LogoBytes LoadLogo(const Installation& installation, const std::string& what);

}  // namespace kavrin
