#include "kvcmd/external_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kvcmd/streams.h"
#include "testing/temp_drive.h"

namespace kavrin {
namespace {

void WriteProgram(const testing::TempDrive& folder, const std::string& name,
                  const std::string& script, mode_t mode = 0755) {
  folder.Write(name, "#!/bin/sh\n" + script);
  ::chmod(folder.Path(name).c_str(), mode);
}

class FindTest : public ::testing::Test {
 protected:
  FindTest() {
    WriteProgram(bin_, "pkzip", "");
    WriteProgram(bin_, "PKUNZIP.EXE", "");
    WriteProgram(bin_, "Tool.Com", "");
    WriteProgram(bin_, "both", "");
    WriteProgram(bin_, "BOTH.EXE", "");
    WriteProgram(bin_, "plain", "", 0644);
    bin_.Write("folder.exe/x", "");
    WriteProgram(later_, "plain", "");
    WriteProgram(later_, "pkzip", "");
  }
  std::optional<std::string> Find(const Text& word) const {
    return ExternalPrograms("::" + bin_.root() + "::" + later_.root() + ":", nullptr)
        .Find(word);
  }
  testing::TempDrive bin_;
  testing::TempDrive later_;
};

TEST_F(FindTest, MatchesWithoutCaseWithOrWithoutComOrExe) {
  struct Case {
    const char* word;
    const char* in_bin;  // nullptr: not there
  };
  for (const Case& c : {Case{"PKZIP", "pkzip"},
                        Case{"pkzip.exe", "pkzip"},
                        Case{"pkunzip", "PKUNZIP.EXE"},
                        Case{"PKUNZIP.EXE", "PKUNZIP.EXE"},
                        Case{"tool", "Tool.Com"},
                        Case{"BOTH", "both"},
                        Case{"both.exe", "BOTH.EXE"},
                        Case{"PKUNZIP.COM", nullptr},
                        Case{"PKZIP.BAT", nullptr},
                        Case{"folder", nullptr},
                        Case{"C:PKZIP", nullptr},
                        Case{"BIN\\PKZIP", nullptr},
                        Case{"PK*", nullptr},
                        Case{"missing", nullptr}}) {
    const auto found = Find(c.word);
    if (c.in_bin)
      EXPECT_EQ(found, bin_.Path(c.in_bin)) << c.word;
    else
      EXPECT_EQ(found, std::nullopt) << c.word;
  }
}

TEST_F(FindTest, LaterFolderHoldsWhatTheFirstLacks) {
  // Not executable in the first folder: the next folder's runs.
  EXPECT_EQ(Find("PLAIN"), later_.Path("plain"));
}

TEST(RunTest, ArgumentsAndStandardDescriptorsReachTheProgram) {
  testing::TempDrive bin;
  WriteProgram(bin, "record",
               "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n"
               "cat\necho oops >&2\nexit 3\n");
  bin.Write("in", "B.RLE \r\n");
  UniqueFd in(::open(bin.Path("in").c_str(), O_RDONLY | O_CLOEXEC));
  UniqueFd out(::open(bin.Path("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  UniqueFd err(::open(bin.Path("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  const ExternalPrograms programs(bin.root(), environ);
  EXPECT_EQ(programs.Run(bin.Path("record"), {"-Z", "\\WINDOWS\\RLE\\RLE"},
                         {in.get(), out.get(), err.get()}),
            3);
  EXPECT_EQ(bin.Read("out"), "[-Z][\\WINDOWS\\RLE\\RLE]B.RLE \r\n");
  EXPECT_EQ(bin.Read("err"), "oops\n");
}

TEST(RunTest, UnstartableProgramIsADosError) {
  testing::TempDrive bin;
  bin.Write("noshebang", std::string("\x7f" "ELF junk", 9));
  ::chmod(bin.Path("noshebang").c_str(), 0755);
  const ExternalPrograms programs(bin.root(), environ);
  EXPECT_THROW(programs.Run(bin.Path("noshebang"), {}, {}), DosError);
}

int Zero(int, char**, const DosFileSystem*) { return 0; }

TEST(HeldProgramForTest, NamesTheProgramByItsFileNameWithoutCaseOrOneExtension) {
  constexpr HeldProgram kTable[] = {{"kvcmd", &Zero}, {"pkzip", &Zero}, {"pkunzip", &Zero}};
  const struct {
    const char* path;
    const char* expected;  // "-": none of them
  } cases[] = {
      {"/usr/libexec/kavrin/pkzip", "pkzip"},
      {"/bin/PKUNZIP.EXE", "pkunzip"},
      {"Pkzip.Com", "pkzip"},
      {"/pkzip/kvcmd", "kvcmd"},
      {"/bin/pkzip.zip", "-"},
      {"/bin/pkzip.exe.com", "-"},
      {"/bin/pkzipx", "-"},
      {"/bin/command.com", "-"},
      {"/bin/", "-"},
      {"", "-"},
  };
  for (const auto& c : cases) {
    const HeldProgram* found = HeldProgramFor(kTable, c.path);
    EXPECT_EQ(found ? found->name : "-", c.expected) << c.path;
  }
}

}  // namespace
}  // namespace kavrin
