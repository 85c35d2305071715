#pragma once
// A sample drive: a folder laid out as a Windows 3.1 installation whose
// WIN.COM pieces are our stand-ins and whose RLE.ZIP holds our pictures.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "samplegen/pictures.h"

namespace kavrin {

struct LogoFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Encodes every picture; std::runtime_error naming the first one whose file
// would exceed kMaxLogoBytes.
std::vector<LogoFile> EncodeLogos(const std::vector<SamplePicture>& pictures);

// The host path of what a sample drive in dir would replace or mix with,
// as DOS finds names (in any letter case): one of the files it writes,
// else a WINDOWS entry of any kind. "" when nothing is in the way.
std::string DriveInTheWay(const std::filesystem::path& dir);
// The same for the logo files WriteLogoFiles would write into dir.
std::string LogoFileInTheWay(const std::filesystem::path& dir, const std::vector<LogoFile>& logos);

// Creates the folders and writes, never over an existing file:
// WINDOWS/SYSTEM/WIN.CNF and VGALOGO.LGO, WINDOWS/WIN.COM (the two pieces
// and the first logo, as after an installation) and WINDOWS/RLE/RLE.ZIP
// (every logo, deflated, its comment naming the first logo, as a run that
// installed it leaves it). std::runtime_error on failure.
void WriteSampleDrive(const std::filesystem::path& dir, const std::vector<LogoFile>& logos);

// Writes each logo as dir/NAME, for comparing with what a run installs;
// never over an existing file.
void WriteLogoFiles(const std::filesystem::path& dir, const std::vector<LogoFile>& logos);

}  // namespace kavrin
