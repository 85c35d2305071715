#include "logo/logo_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "dos/fd.h"
#include "dos/file_error.h"
#include "logo/logo_archive.h"
#include "logo/logo_command.h"
#include "logo/logo_source.h"

namespace kavrin {
namespace {

// The folders of dos_folder that do not exist yet, outermost first, with
// a drive letter only where dos_folder has one.
std::vector<Text> MissingFolders(const DosFileSystem& fs, const Text& dos_folder) {
  const DosPath path = ParseDosPath(dos_folder, fs.drives());
  const bool lettered = dos_folder.size() > 1 && dos_folder[1] == ':';
  std::vector<Text> missing;
  Text prefix = lettered ? Text(1, path.drive) + ":" : "";
  for (const Text& component : path.components) {
    prefix += "\\" + component;
    if (!missing.empty() || !fs.FindIfExists(prefix)) missing.push_back(prefix);
  }
  return missing;
}

// A Windows file the setup needs; its absence means that this is not the
// installation the user meant, so nothing may be made here.
std::string NeededFile(const Installation& installation, const Text& relative) {
  try {
    return installation.Read(installation.WindowsFile(relative));
  } catch (const FileError& e) {
    throw LogoError(std::string(e.what()) +
                    "; RLE.ZIP is set up only beside a Windows installation, and drive C: is " +
                    installation.DriveC() +
                    " (DOSDRIVE_C or the current folder; --windows names the Windows folder)" +
                    "; nothing written");
  }
}

}  // namespace

std::string OriginalPicture(const std::string& win_com, const std::string& loader,
                            const std::string& logo_code, uint64_t budget, std::string& why_not) {
  std::string picture = PictureInWinCom(win_com, loader, logo_code, why_not);
  if (!why_not.empty()) return "";
  why_not = NotALogo(picture);
  if (why_not.empty()) why_not = OverBudget(picture.size(), budget);
  if (!why_not.empty()) why_not = "its picture is " + why_not;
  return why_not.empty() ? picture : "";
}

LogoSetup PlanLogoSetup(const Installation& installation, uint64_t budget) {
  const std::string win_com = NeededFile(installation, "WIN.COM");
  const std::string loader = NeededFile(installation, "SYSTEM\\WIN.CNF");
  const std::string code = NeededFile(installation, "SYSTEM\\VGALOGO.LGO");
  LogoSetup setup;
  setup.folders = Naming("making the folder", installation.settings().LogoDir, [&] {
    return MissingFolders(installation.fs(), installation.settings().LogoDir);
  });
  setup.original = OriginalPicture(win_com, loader, code, budget, setup.why_not);
  return setup;
}

MadeFolders::MadeFolders(const DosFileSystem& fs, const std::vector<Text>& folders) {
  for (const Text& folder : folders) {
    const std::string host = Naming("making the folder", folder, [&] { return fs.PathForWrite(folder); });
    Naming("making the folder", folder, host, [&] {
      if (mkdir(host.c_str(), 0777) != 0) ThrowErrno(errno, HostOp::kOpenWrite);
      made_.push_back(host);
      SyncFolder(std::filesystem::path(host).parent_path().string());
    });
  }
}

MadeFolders::~MadeFolders() {
  if (kept_) return;
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) (void)rmdir(it->c_str());
}

}  // namespace kavrin
