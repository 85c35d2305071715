/*
 * Gathers, after a failed run, what the host's file system shows about the folders it used.
 * GatherHostFacts records the drive and folders in any case, while two searches depend on the
 * failed step: a missing piece for the three test steps, a refused file for the install step. A
 * DOS error met on the way is turned into a plain answer, so that the facts can still be reported.
 */
#include "kavrin/driver/host_facts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "dos/dos_error.h"
#include "kavrin/run/run_state.h"

namespace kavrin {
namespace {

// stat follows links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const DosFileSystem& fs, const Text& dos_path) {
  try {
    // The value is the presence of an entry; a lookup that fails counts as absent.
    return fs.FindIfExists(dos_path).has_value();
  } catch (const DosError&) {
    return false;
  }
}

// The user started in a folder of the installation (the Windows folder,
// say): a folder above it holds the pieces.
std::string WindowsAbove(const std::string& drive_c, const Settings& settings) {
  std::filesystem::path folder(drive_c);
  // With C: at /a/b/c/d this tries /a/b/c, /a/b and /a, mapping each as C: in a DriveMap of its
  // own, so the run's drives are untouched. It stops early at the host's root, which has no parent
  // to go on to.
  for (int up = 0; up < 3 && folder.has_relative_path(); ++up) {
    folder = folder.parent_path();
    DriveMap drives;
    drives.Map('C', folder.string());
    if (Exists(DosFileSystem(drives), settings.WindowsDir + kPieces[0])) return folder.string();
  }
  return "";
}

// Why WIN.COM or RLE.ZIP was not replaced, as the host tells it.
std::string Refusal(const DosFileSystem& fs, const Settings& settings, uint16_t code) {
  for (const Text& dos : {settings.WindowsDir + "WIN.COM", settings.LogoDir + "RLE.ZIP"}) {
    const std::string host = fs.HostPathOf(dos);
    struct stat st;
    if (host.empty() || stat(host.c_str(), &st) != 0) continue;
    const std::string named = dos + " (" + host + ")";
    // 0222 covers the write bits of owner, group and others; one of them set is enough to pass on
    // to the ownership test, which applies to permission denied alone.
    if ((st.st_mode & 0222) == 0) return named + " has no write bit, so no program here writes it";
    if (code == dos::kPermissionDenied && st.st_uid != geteuid()) {
      return named + " belongs to user " + std::to_string(st.st_uid) +
             ", whom this user cannot give a new file";
    }
  }
  return "";
}

}  // namespace

HostFacts GatherHostFacts(const DosFileSystem& fs, const Settings& settings,
                          const ReportedFailure& failure, bool drive_c_named) {
  HostFacts facts;
  try {
    facts.drive_c = fs.drives().Root('C');
  } catch (const DosError&) {
    facts.drive_c = "(none)";
  }
  facts.drive_c_named = drive_c_named;
  facts.drive_c_exists = IsFolder(facts.drive_c);
  facts.current_folder = fs.HostPathOf(fs.CurrentDirectory());
  if (access(facts.current_folder.c_str(), W_OK) != 0) {
    // errno is read straight after access, before another call can change it.
    facts.current_folder_refusal = std::strerror(errno);
  }
  facts.windows_folder = fs.HostPathOf(settings.WindowsDir);
  facts.logo_folder = fs.HostPathOf(settings.LogoDir);
  const bool piece_test = failure.step == step::kTestLoader ||
                          failure.step == step::kTestLogoCode ||
                          failure.step == step::kTestWinCom;
  for (const char* piece : kPieces) {
    // If the root of C: is no folder, naming a single piece as missing would mislead.
    if (!piece_test || !facts.drive_c_exists) break;
    if (Exists(fs, settings.WindowsDir + piece)) continue;
    facts.missing_dos = settings.WindowsDir + piece;
    facts.missing = fs.HostPathOf(facts.missing_dos);
    facts.windows_above = WindowsAbove(facts.drive_c, settings);
    // The first missing piece in the order of kPieces is the one reported.
    break;
  }
  if (failure.step == step::kInstall) facts.refusal = Refusal(fs, settings, failure.code);
  return facts;
}

}  // namespace kavrin
