// The Debian package scripts/package.sh makes of this build. lintian finds
// no error in it; dpkg installs it into a root of its own that holds a copy
// of this machine's package list, so that its dependencies are checked
// against real packages; the installed programs rotate a sample drive and
// man reads every page; and removing it leaves no file behind.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/installation_fixture.h"
#include "testing/shell_quote.h"

namespace kavrin::testing {
namespace {

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Every file and link below folder, by its path from there.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_directory() || entry.is_symlink())
      files.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  return files;
}

class DebianPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"dpkg-buildpackage", "dh", "lintian", "man"})
      ASSERT_TRUE(HaveProgram(tool)) << tool << " is missing: scripts/deps.sh installs it";
    const RunResult made = Shell(Quote(KAVRIN_SOURCE_DIR "/scripts/package.sh") +
                                 " --build-dir " + Quote(KAVRIN_BUILD_DIR) + " --out " +
                                 Quote(scratch.root()));
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    deb = FirstLine(made.out);
    ASSERT_TRUE(std::filesystem::exists(deb)) << made.out;
  }

  // dpkg on the root of its own, as any user may run it there; without its
  // warnings that the copied package list has no file lists.
  RunResult Dpkg(const std::string& arguments) const {
    return Shell("PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg --force-not-root --root=" +
                 Quote(root.root()) + " --log=/dev/null " + arguments +
                 " >dpkg.out 2>&1; status=$?; " +
                 "grep -v 'files list file for package' dpkg.out; exit $status",
                 scratch.root());
  }
  std::string Installed(const std::string& relative) const { return root.Path("usr/" + relative); }

  TempDrive scratch, root;
  std::string deb;
};

TEST_F(DebianPackage, InstallsRunsAndRemovesCleanly) {
  const std::string architecture = FirstLine(Shell("dpkg --print-architecture").out);
  // The version the programs give in their banner, as Debian's first
  // revision of it.
  EXPECT_EQ(std::filesystem::path(deb).filename(), "kavrin_3.1b-1_" + architecture + ".deb");
  const RunResult control = Shell("dpkg-deb -f " + Quote(deb) + " Version Depends");
  ASSERT_EQ(control.exit_code, 0) << control.err;
  // The libraries the programs open themselves, beside what the linker saw.
  for (const char* opened : {"libzip4", "libasound2", "mtools", "libvips42", "libchafa0"})
    EXPECT_NE(control.out.find(opened), std::string::npos) << opened << " in " << control.out;

  const RunResult lint = Shell("lintian --fail-on error " + Quote(deb) + " 2>/dev/null");
  EXPECT_EQ(lint.exit_code, 0) << lint.out;
  EXPECT_EQ(lint.out.find("E: "), std::string::npos) << lint.out;

  for (const char* folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates"})
    std::filesystem::create_directories(root.Path(folder));
  std::filesystem::copy_file("/var/lib/dpkg/status", root.Path("var/lib/dpkg/status"));
  // Every file, whatever the machine's dpkg configuration leaves out (slim
  // container images exclude man pages and documentation).
  const RunResult installed = Dpkg("--path-include='/*' -i " + Quote(deb));
  ASSERT_EQ(installed.exit_code, 0) << installed.out;
  EXPECT_EQ(installed.out.find("dependency problems"), std::string::npos) << installed.out;

  for (const char* program :
       {"bin/kavrin", "bin/kavrin-logo", "bin/kavrin-samplegen", "libexec/kavrin/kvcmd",
        "libexec/kavrin/pkzip", "libexec/kavrin/pkunzip", "libexec/kavrin/pkzip-add",
        "libexec/kavrin/kavrin-tone"})
    EXPECT_TRUE(std::filesystem::exists(Installed(program))) << program;
  const RunResult version = Shell(Quote(Installed("bin/kavrin")) + " --version");
  EXPECT_EQ(version.out, "kavrin 3.1b\n") << version.err;

  TempDrive drive;
  const RunResult made = Shell(Quote(Installed("bin/kavrin-samplegen")) + " .", drive.root());
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const RunResult rotated = Shell(Quote(Installed("bin/kavrin")) + " '{*}'", drive.root());
  ASSERT_EQ(rotated.exit_code, 0) << rotated.out << rotated.err;
  const std::string zip = drive.Path("WINDOWS/RLE/RLE.ZIP");
  EXPECT_EQ(ArchiveComment(zip), "CHECKS.RLE");
  EXPECT_EQ(drive.Read("WINDOWS/WIN.COM"), drive.Read("WINDOWS/SYSTEM/WIN.CNF") +
                                               drive.Read("WINDOWS/SYSTEM/VGALOGO.LGO") +
                                               MemberBytes(zip, "CHECKS.RLE"));

  // Every page of man/, as man reads it from the installed file.
  for (const auto& page : std::filesystem::directory_iterator(KAVRIN_SOURCE_DIR "/man")) {
    const std::string name = page.path().filename().string();
    SCOPED_TRACE(name);
    const std::string file = Installed("share/man/man" + name.substr(name.rfind('.') + 1) + "/" +
                                       name + ".gz");
    ASSERT_TRUE(std::filesystem::exists(file));
    const RunResult read = Shell("MANWIDTH=80 man -P cat -l " + Quote(file));
    EXPECT_EQ(read.exit_code, 0);
    EXPECT_EQ(read.err, "");
    // The header man makes of the page's .TH line: "KAVRIN(1)".
    std::string title = name.substr(0, name.rfind('.'));
    for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(read.out.rfind(title + "(" + name.substr(name.rfind('.') + 1) + ")", 0), 0u)
        << read.out;
  }
  // The README and every text of docs/, compressed when they are long.
  std::vector<std::string> texts = {"README.md"};
  for (const auto& text : std::filesystem::directory_iterator(KAVRIN_SOURCE_DIR "/docs"))
    if (text.path().extension() == ".md")
      texts.push_back("docs/" + text.path().filename().string());
  for (const std::string& text : texts) {
    const std::string doc = Installed("share/doc/kavrin/" + text);
    EXPECT_TRUE(std::filesystem::exists(doc) || std::filesystem::exists(doc + ".gz")) << text;
  }

  const RunResult removed = Dpkg("--purge kavrin");
  ASSERT_EQ(removed.exit_code, 0) << removed.out;
  EXPECT_EQ(FilesBelow(root.Path("usr")), std::vector<std::string>{});
}

}  // namespace
}  // namespace kavrin::testing
