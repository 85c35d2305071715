// kavrin-samplegen's command line: --help and refused options make no
// folder; "--" lets a folder name start with a dash.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kavrin::testing
