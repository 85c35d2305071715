// kavrin-samplegen's command line: --help and refused options make no
// folder; "--" lets a folder name start with a dash. It never writes where
// it would replace or mix with the user's files.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testing/temp_drive.h"

namespace kavrin::testing {
namespace {

TEST(SamplegenCommandLine, OptionsAndFolders) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string says;  // on standard output for 0, standard error otherwise
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "usage: kavrin-samplegen", {}},
      {{"drive", "--help"}, 0, "usage: kavrin-samplegen", {}},
      {{"--version", "drive"}, 0, "kavrin-samplegen ", {}},
      {{"--hlep"}, 2, "kavrin-samplegen: unknown option --hlep\nusage:", {}},
      {{"-x", "drive"}, 2, "kavrin-samplegen: unknown option -x\n", {}},
      {{}, 2, "kavrin-samplegen: give one or two folders\n", {}},
      {{"a", "b", "c"}, 2, "kavrin-samplegen: give one or two folders\n", {}},
      {{"--", "-drive"}, 0, "BANDS.RLE: ", {"-drive/WINDOWS/WIN.COM"}},
      {{"drive", "pictures"}, 0, "BANDS.RLE: ", {"drive/WINDOWS/WIN.COM", "pictures/BANDS.RLE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args[0] + " ...");
    TempDrive folder;
    std::vector<std::string> argv = {Program("kavrin-samplegen")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunOptions options;
    options.cwd = folder.root();
    const RunResult run = testing::Run(argv, options);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE((c.exit_code == 0 ? run.out : run.err).find(c.says), std::string::npos)
        << run.out << run.err;
    for (const std::string& file : c.files) EXPECT_TRUE(folder.Exists(file)) << file;
    if (c.files.empty()) {
      EXPECT_EQ(folder.Files(), std::vector<std::string>{});
    }
  }
}

// A folder that holds an installation, or the pictures' names, in any
// letter case, is refused by the file's name, and nothing is written.
TEST(SamplegenCommandLine, RefusesToReplaceOrMixWithWhatIsThere) {
  struct Case {
    std::map<std::string, std::string> there;  // files before the run
    std::vector<std::string> args;
    std::string named;  // "" when the run may go ahead
  };
  const std::vector<Case> cases = {
      {{{"c/WINDOWS/WIN.COM", "my real win.com"}}, {"c"}, "c/WINDOWS/WIN.COM"},
      {{{"c/windows/system/win.cnf", "loader"}}, {"c"}, "c/windows/system/win.cnf"},
      {{{"c/Windows/rle/Rle.Zip", "PK"}}, {"c"}, "c/Windows/rle/Rle.Zip"},
      {{{"c/Windows/README.TXT", "notes"}}, {"c"}, "c/Windows"},
      {{{"c/windows", "a file"}}, {"c"}, "c/windows"},
      {{{"pics/sunset.rle", "mine"}}, {"c", "pics"}, "pics/sunset.rle"},
      {{{"c/GAMES/DOOM.EXE", "game"}, {"pics/HOLIDAY.JPG", "photo"}}, {"c", "pics"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.there.begin()->first);
    TempDrive folder;
    for (const auto& [file, bytes] : c.there) folder.Write(file, bytes);
    const std::vector<std::string> before = folder.Files();
    std::vector<std::string> argv = {Program("kavrin-samplegen")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunOptions options;
    options.cwd = folder.root();
    const RunResult run = testing::Run(argv, options);
    for (const auto& [file, bytes] : c.there) EXPECT_EQ(folder.Read(file), bytes) << file;
    if (c.named.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_TRUE(folder.Exists("c/WINDOWS/WIN.COM"));
      continue;
    }
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.rfind("kavrin-samplegen: " + c.named + ": already there", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
    EXPECT_EQ(folder.Files(), before);
  }
}

}  // namespace
}  // namespace kavrin::testing
