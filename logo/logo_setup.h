#pragma once
// Setting up an installation that has no RLE.ZIP yet, as its first add
// does: the logo folder is made, and the picture WIN.COM shows now becomes
// the archive's first member, so that it stays in the rotation.

#include <cstdint>
#include <string>
#include <vector>

#include "logo/installation.h"

namespace kavrin {

// The name the picture WIN.COM showed gets in a new RLE.ZIP, and the one
// it gets when a picture is given that name.
inline const Text kOriginalName = "ORIGINAL.RLE";
inline const Text kOriginalTaken = "ORIGIN~1.RLE";

struct LogoSetup {
  std::vector<Text> folders;  // DOS folders to make, outermost first
  std::string original;       // the picture WIN.COM shows; "" when it is not taken
  std::string why_not;        // when original is "": why, for people
};

// Pure. The picture after WIN.COM's two pieces when kavrin can show it:
// a logo as the rotation's checker reads it, within budget. "" and why_not
// otherwise.
std::string OriginalPicture(const std::string& win_com, const std::string& loader,
                            const std::string& logo_code, uint64_t budget, std::string& why_not);

// What setting up the installation takes. LogoError, before anything is
// written, when it has no WIN.COM with its two pieces to set up beside.
LogoSetup PlanLogoSetup(const Installation& installation, uint64_t budget);

// Makes the folders, outermost first; FileError naming the one that could
// not be made. Unless kept, they are removed again when the object goes,
// so that a setup that fails leaves nothing behind.
class MadeFolders {
 public:
  MadeFolders(const DosFileSystem& fs, const std::vector<Text>& folders);
  ~MadeFolders();
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;

  void Keep() { kept_ = true; }
  const std::vector<std::string>& host_paths() const { return made_; }

 private:
  std::vector<std::string> made_;
  bool kept_ = false;
};

}  // namespace kavrin
