#pragma once
// Test support: a Windows installation with a logo archive on a temporary
// drive, built with the real peers (Info-ZIP zip), and its checks.

#include <map>
#include <string>
#include <vector>

#include "testing/temp_drive.h"

namespace kavrin::testing {

struct InstallationLayout {
  std::string loader = "LOADER-BYTES\r\n\x1a tail";   // WINDOWS/SYSTEM/WIN.CNF
  std::string logo_code = std::string("LOGO-ROUTINE\0\x1a\r\n", 16);  // WINDOWS/SYSTEM/VGALOGO.LGO
  std::string win_com = "ORIGINAL WIN.COM";           // WINDOWS/WIN.COM
  std::map<std::string, std::string> pictures;         // name -> bytes, in RLE.ZIP
  std::string comment{};                               // set with zip -z when not empty
};

// Lays the installation out under drive.root(): WINDOWS/SYSTEM/..., and
// WINDOWS/RLE/RLE.ZIP made by `zip`. Throws when zip fails.
void MakeInstallation(const TempDrive& drive, const InstallationLayout& layout);

// WIN.COM as a run that installs the picture builds it.
std::string ImageOf(const InstallationLayout& layout, const std::string& picture);
// The picture a whole run installs after the one the comment names (the
// first when it names none of them).
std::string PictureAfter(const InstallationLayout& layout, const std::string& comment);
// What a run writes for itself and must have removed by its end, anywhere
// on the drive: temporary files (~KV*), TEMP.$$$, pictures in the root.
std::vector<std::string> RunLeftovers(const TempDrive& drive);

// Runs build/bin/kavrin with drive C: at the drive's root, the current
// folder there, and COMSPEC unset so the program picks its own interpreter.
RunResult RunKavrin(const TempDrive& drive, const std::vector<std::string>& words = {},
                    double kill_after_seconds = 0);
// The same with options (cwd, DOSDRIVE_C and COMSPEC are set as above).
RunResult RunKavrin(const TempDrive& drive, const std::vector<std::string>& words,
                    RunOptions options);

// The archive comment as `unzip -z` shows it, without the archive line.
std::string ArchiveComment(const std::string& zip_path);
// Whether `unzip -t` finds no error.
bool ArchiveTestsClean(const std::string& zip_path);
// A member's bytes as `unzip -p` gives them.
std::string MemberBytes(const std::string& zip_path, const std::string& member);

}  // namespace kavrin::testing
