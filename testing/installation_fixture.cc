#include "testing/installation_fixture.h"

#include <stdexcept>

#include "testing/shell_quote.h"

namespace kavrin::testing {

void MakeInstallation(const TempDrive& drive, const InstallationLayout& layout) {
  drive.Write("WINDOWS/SYSTEM/WIN.CNF", layout.loader);
  drive.Write("WINDOWS/SYSTEM/VGALOGO.LGO", layout.logo_code);
  drive.Write("WINDOWS/WIN.COM", layout.win_com);
  if (layout.pictures.empty()) return;
  const std::string staging = "staging";
  std::string names;
  for (const auto& [name, bytes] : layout.pictures) {
    drive.Write(staging + "/" + name, bytes);
    names += " " + Quote(name);
  }
  const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
  drive.Write("WINDOWS/RLE/.keep", "");
  std::string command = "zip -q -X " + Quote(zip) + names;
  if (!layout.comment.empty())
    command = "printf '%s\\n' " + Quote(layout.comment) + " | zip -q -z -X " + Quote(zip) + names;
  const RunResult made = Shell(command, drive.Path(staging));
  if (made.exit_code != 0) throw std::runtime_error("zip failed: " + made.err);
  Shell("rm -rf " + Quote(drive.Path(staging)) + " " + Quote(drive.Path("WINDOWS/RLE/.keep")));
}

std::string ImageOf(const InstallationLayout& layout, const std::string& picture) {
  return layout.loader + layout.logo_code + layout.pictures.at(picture);
}

std::string PictureAfter(const InstallationLayout& layout, const std::string& comment) {
  auto next = layout.pictures.upper_bound(comment);
  if (layout.pictures.count(comment) == 0 || next == layout.pictures.end())
    next = layout.pictures.begin();
  return next->first;
}

std::vector<std::string> RunLeftovers(const TempDrive& drive) {
  std::vector<std::string> left;
  for (const std::string& file : drive.Files()) {
    const size_t slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const bool at_root = slash == std::string::npos;
    if (name.starts_with("~KV") || name.starts_with("~kv") || name == "TEMP.$$$" ||
        (at_root && name.ends_with(".RLE")))
      left.push_back(file);
  }
  return left;
}

RunResult RunKavrin(const TempDrive& drive, const std::vector<std::string>& words,
                    double kill_after_seconds) {
  RunOptions options;
  options.kill_after_seconds = kill_after_seconds;
  return RunKavrin(drive, words, options);
}

RunResult RunKavrin(const TempDrive& drive, const std::vector<std::string>& words,
                    RunOptions options) {
  std::vector<std::string> argv = {options.as_nobody ? ProgramNobodyCanRun("kavrin")
                                                     : Program("kavrin")};
  argv.insert(argv.end(), words.begin(), words.end());
  options.cwd = drive.root();
  options.env["DOSDRIVE_C"] = drive.root();
  options.unset.push_back("COMSPEC");
  return Run(argv, options);
}

std::string ArchiveComment(const std::string& zip_path) {
  const std::string shown = Shell("unzip -z " + Quote(zip_path)).out;
  const size_t line_end = shown.find('\n');
  std::string comment = line_end == std::string::npos ? "" : shown.substr(line_end + 1);
  while (!comment.empty() && (comment.back() == '\n' || comment.back() == '\r')) comment.pop_back();
  return comment;
}

bool ArchiveTestsClean(const std::string& zip_path) {
  return Shell("unzip -tq " + Quote(zip_path)).exit_code == 0;
}

std::string MemberBytes(const std::string& zip_path, const std::string& member) {
  return Shell("unzip -p " + Quote(zip_path) + " " + Quote(member)).out;
}

}  // namespace kavrin::testing
