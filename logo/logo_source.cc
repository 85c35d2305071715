#include "logo/logo_source.h"

#include <sys/stat.h>

#include <filesystem>

#include "dos/file_error.h"
#include "logo/host_file.h"
#include "logo/logo_archive.h"
#include "logo/logo_command.h"
#include "logo/member_choice.h"

namespace kavrin {
namespace {

bool IsHostFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string ReadHost(const std::string& path) {
  return Naming("reading", path, [&] { return ReadHostFile(path); });
}

LogoBytes FromWinCom(const Installation& installation, const std::string& label,
                     const std::string& win_com) {
  const std::string loader = installation.Read(installation.WindowsFile("SYSTEM\\WIN.CNF"));
  const std::string code = installation.Read(installation.WindowsFile("SYSTEM\\VGALOGO.LGO"));
  std::string why_not;
  std::string picture = PictureInWinCom(win_com, loader, code, why_not);
  if (!why_not.empty()) throw LogoError(label + ": " + why_not);
  return {label, std::move(picture)};
}

bool IsWinComName(const std::string& name) {
  return UpperCase(std::filesystem::path(name).filename().string()) == "WIN.COM";
}

}  // namespace

std::string PictureInWinCom(const std::string& win_com, const std::string& loader,
                            const std::string& logo_code, std::string& why_not) {
  why_not.clear();
  const std::string pieces = loader + logo_code;
  if (win_com.compare(0, pieces.size(), pieces) != 0) {
    why_not = "does not begin with WIN.CNF and VGALOGO.LGO, so it holds no picture kavrin put there";
    return "";
  }
  if (win_com.size() == pieces.size()) {
    why_not = "holds WIN.CNF and VGALOGO.LGO but no picture after them";
    return "";
  }
  return win_com.substr(pieces.size());
}

LogoBytes LoadLogo(const Installation& installation, const std::string& what) {
  const bool host_path = what.find('/') != std::string::npos;
  if (!host_path && UpperCase(what) == "WIN.COM") {
    const Text dos_path = installation.WindowsFile("WIN.COM");
    return FromWinCom(installation, dos_path, installation.Read(dos_path));
  }
  if (host_path || IsHostFile(what)) {
    if (IsWinComName(what)) return FromWinCom(installation, what, ReadHost(what));
    return {what, ReadHost(what), true};
  }
  // Neither a file here nor, without an archive, a member: both are said.
  if (!installation.HasArchive()) {
    const Text zip = installation.ArchiveDosPath();
    throw LogoError(what + ": no such file, and no " + zip + " (" +
                    installation.fs().HostPathOf(zip) + ") to hold a member of that name");
  }
  const LogoArchive archive(installation);
  const size_t member = ChosenMember(archive, what);
  return {archive.ref().dos_path + " member " + archive.members()[member].name,
          archive.Bytes(member)};
}

}  // namespace kavrin
