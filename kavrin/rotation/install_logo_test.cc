#include "kavrin/rotation/install_logo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "testing/fake_platform.h"
#include "testing/fake_record.h"
#include "testing/logo_bytes.h"

namespace kavrin {
namespace {

using ::testing::ElementsAre;

// The record command's result looked at: the archive's last 22 + 5 bytes.
constexpr const char* kReadEnd = "READEND \\WINDOWS\\RLE\\RLE.ZIP 27";

// The platform with an extraction that leaves the picture in the current
// directory (unless told otherwise), and a rebuild that checks the picture
// is still there.
class InstallLogoTest : public ::testing::Test, protected FakePlatform {
 protected:
  void SetUp() override {
    RecordCommentsIn(runner, files);
    runner.On("PKUNZIP ", [this](const Text&) {
      if (extraction_fails_to_start) throw DosError(dos::kOutOfMemory);
      if (extracts) files.AddFile(name, picture);
    });
    runner.On("COPY /B ", [this](const Text&) { picture_at_rebuild = files.Exists(name); });
  }

  int Install() {
    try {
      InstallLogo(name, settings, state, services, printer);
    } catch (const DosError& error) {
      return error.code();
    }
    return 0;
  }

  Settings settings;
  RunState state;
  Text name = "B.RLE";
  std::string picture = testing::LogoBytes(200, 1);
  bool extracts = true;
  bool extraction_fails_to_start = false;
  bool picture_at_rebuild = false;
};

struct InstallCase {
  const char* what;
  Text windows_dir;
  Text logo_dir;
  Text name;
  std::vector<Text> commands;
};

void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.what; }

class InstallLogoCommandsTest : public InstallLogoTest,
                                public ::testing::WithParamInterface<InstallCase> {};

TEST_P(InstallLogoCommandsTest, RecordsExtractsRebuildsAndDeletes) {
  const InstallCase& c = GetParam();
  settings.WindowsDir = c.windows_dir;
  settings.LogoDir = c.logo_dir;
  name = c.name;
  EXPECT_EQ(Install(), 0);
  EXPECT_EQ(runner.commands(), c.commands);
  EXPECT_TRUE(picture_at_rebuild);
  EXPECT_FALSE(files.Exists(c.name));
  EXPECT_THAT(files.log(), ElementsAre("READEND " + UpperCase(c.logo_dir) + "RLE.ZIP " +
                                           std::to_string(22 + c.name.size()),
                                       "READSTART " + UpperCase(c.name) + " 47609",
                                       "DELETE " + UpperCase(c.name)));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, InstallLogoCommandsTest,
    ::testing::Values(
        InstallCase{"default folders", "\\WINDOWS\\", "\\WINDOWS\\RLE\\", "B.RLE",
                    {"ECHO B.RLE | PKZIP -Z \\WINDOWS\\RLE\\RLE > nul",
                     "PKUNZIP \\WINDOWS\\RLE\\RLE B.RLE > nul",
                     "COPY /B \\WINDOWS\\system\\win.cnf+\\WINDOWS\\system\\vgalogo.lgo+"
                     "B.RLE \\WINDOWS\\WIN.COM > nul"}},
        InstallCase{"other folders", "D:\\WIN31\\", "C:\\MY-PICS\\", "LANDSCAP.RLE",
                    {"ECHO LANDSCAP.RLE | PKZIP -Z C:\\MY-PICS\\RLE > nul",
                     "PKUNZIP C:\\MY-PICS\\RLE LANDSCAP.RLE > nul",
                     "COPY /B D:\\WIN31\\system\\win.cnf+D:\\WIN31\\system\\vgalogo.lgo+"
                     "LANDSCAP.RLE D:\\WIN31\\WIN.COM > nul"}}));

// The comment has moved on by the time any of these fail.
TEST_F(InstallLogoTest, PictureNotExtractedIs53BeforeTheRebuild) {
  extracts = false;
  EXPECT_EQ(Install(), dos::kFileNotFound);
  ASSERT_EQ(runner.commands().size(), 2u);
  EXPECT_EQ(runner.commands().front(), "ECHO B.RLE | PKZIP -Z \\WINDOWS\\RLE\\RLE > nul");
}

// What the logo routine cannot show never reaches WIN.COM, nor stays.
TEST_F(InstallLogoTest, PictureThatIsNotALogoIsRemovedWith5AndNotCopied) {
  picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'x');
  EXPECT_EQ(Install(), dos::kIllegalFunctionCall);
  EXPECT_EQ(runner.commands().size(), 2u);  // recorded and extracted, not rebuilt
  EXPECT_FALSE(files.Exists(name));
  EXPECT_THAT(files.log(), ElementsAre(kReadEnd, "READSTART B.RLE 47609", "DELETE B.RLE"));
}

// A comment that did not reach the archive stops the run before the
// picture is extracted: WIN.COM stays, and the next run tries again.
TEST_F(InstallLogoTest, CommentNotInTheArchiveIs57BeforeTheExtraction) {
  runner.On("ECHO ", [](const Text&) {});
  files.AddFile("\\WINDOWS\\RLE\\RLE.ZIP", "MEMBERS");
  EXPECT_EQ(Install(), dos::kDeviceIoError);
  EXPECT_EQ(runner.commands().size(), 1u);
  EXPECT_THAT(files.log(), ElementsAre(kReadEnd));
}

TEST_F(InstallLogoTest, InterpreterFailingToStartStopsThere) {
  extraction_fails_to_start = true;
  EXPECT_EQ(Install(), dos::kOutOfMemory);
  EXPECT_EQ(runner.commands().size(), 2u);
  EXPECT_THAT(files.log(), ElementsAre(kReadEnd));  // nothing deleted
}

// The rebuild line is 56 + 3 * length(WindowsDir) + length(name) long, and
// a command line over 124 characters fails with 5: with a 12-character name
// a Windows directory of 18 characters still works and one of 19 gives 5.
// All three lines are checked first, so then nothing runs at all.
TEST_F(InstallLogoTest, RebuildLineLengthLimit) {
  name = "LANDSCAP.RLE";
  settings.WindowsDir = "\\" + Text(16, 'W') + "\\";
  EXPECT_EQ(Install(), 0);
  EXPECT_EQ(runner.commands().back().size(), 56u + 3 * 18 + 12);

  settings.WindowsDir = "\\" + Text(17, 'W') + "\\";
  EXPECT_EQ(Install(), dos::kIllegalFunctionCall);
  EXPECT_EQ(runner.commands().size(), 3u);  // only those of the first install
  EXPECT_FALSE(files.Exists("LANDSCAP.RLE"));
}

// The comment line is 26 + length(LogoDir) + length(name) long: a logo
// folder of 94 characters makes it 125 with B.RLE, while the extraction
// line would still fit; nothing runs, so the comment stays.
TEST_F(InstallLogoTest, ALineTooLongAnywhereRunsNothing) {
  settings.LogoDir = "\\" + Text(92, 'Z') + "\\";
  EXPECT_EQ(Install(), dos::kIllegalFunctionCall);
  EXPECT_TRUE(runner.commands().empty());
  EXPECT_TRUE(files.log().empty());

  settings.LogoDir = "\\" + Text(91, 'Z') + "\\";
  EXPECT_EQ(Install(), 0);
  EXPECT_EQ(runner.commands().front().size(), 124u);
}

// What the commands would do to the user's files without a word stops the
// run before the first of them: nothing has changed.
TEST_F(InstallLogoTest, WinComOrArchiveThatCannotBeReplacedStopsBeforeTheComment) {
  struct Case {
    const char* what;
    Text file;
    void (*change)(FileFacts&);
    uint16_t code;
  };
  for (const Case& c :
       {Case{"read-only WIN.COM", "\\WINDOWS\\WIN.COM", [](FileFacts& f) { f.read_only = true; }, 75},
        Case{"read-only archive", "\\WINDOWS\\RLE\\RLE.ZIP",
             [](FileFacts& f) { f.read_only = true; }, 75},
        Case{"dangling link at WIN.COM", "\\WINDOWS\\WIN.COM",
             [](FileFacts& f) {
               f.link = f.target_missing = true;
               f.plain = false;
             },
             75},
        Case{"another user's archive", "\\WINDOWS\\RLE\\RLE.ZIP",
             [](FileFacts& f) { f.owner_kept = false; }, 70}}) {
    SCOPED_TRACE(c.what);
    FakeFiles fresh;
    FakeCommandRunner no_commands;
    Services few{fresh, console, sound, no_commands, turns};
    fresh.AddFile(c.file, "BYTES");
    FileFacts facts = fresh.Examine(c.file);
    c.change(facts);
    fresh.SetFacts(c.file, facts);
    try {
      InstallLogo(name, settings, state, few, printer);
      ADD_FAILURE() << "no failure";
    } catch (const DosError& e) {
      EXPECT_EQ(e.code(), c.code);
    }
    EXPECT_TRUE(no_commands.commands().empty());
    EXPECT_TRUE(fresh.log().empty());
  }
}

// A file of the user's under the picture's name: the comment moves on, and
// nothing else runs; the user is told which file it is.
TEST_F(InstallLogoTest, FileInTheWayIs75AfterTheComment) {
  files.AddFile("B.RLE", "THE USER'S");
  EXPECT_EQ(Install(), 75);
  EXPECT_THAT(runner.commands(), ElementsAre("ECHO B.RLE | PKZIP -Z \\WINDOWS\\RLE\\RLE > nul"));
  EXPECT_EQ(console.text(), "B.RLE in the current directory is in the way -- left as it is\n");
  EXPECT_EQ(files.Contents("B.RLE"), "THE USER'S");
  EXPECT_THAT(files.log(), ElementsAre(kReadEnd));
}

// "123456789" has the CRC-32 CBF43926, the algorithm's check value.
class LeftoverTest : public InstallLogoTest {
 protected:
  void SetUp() override {
    InstallLogoTest::SetUp();
    files.AddFile("\\WINDOWS\\RLE\\RLE.ZIP", "ARCHIVE");
    FileFacts archive = files.Examine("\\WINDOWS\\RLE\\RLE.ZIP");
    archive.modified_ns = 1000;
    files.SetFacts("\\WINDOWS\\RLE\\RLE.ZIP", archive);
    state.RememberedLogo = "A.RLE";
    state.Listed = {{"A.RLE", {9, 0xCBF43926}}, {"B.RLE", {9, 0xCBF43926}}};
  }
  void Put(const Text& file, int64_t modified_ns) {
    files.AddFile(file, "123456789");
    FileFacts facts = files.Examine(file);
    facts.modified_ns = modified_ns;
    files.SetFacts(file, facts);
  }
};

TEST_F(LeftoverTest, UnderTheChosenNameItIsReplacedAndDeleted) {
  Put("B.RLE", 2000);
  EXPECT_EQ(Install(), 0);
  EXPECT_EQ(runner.commands().size(), 3u);
  EXPECT_THAT(files.log(), ElementsAre(kReadEnd, "READSTART B.RLE 47609", "DELETE B.RLE"));
  EXPECT_EQ(console.text(), "B.RLE in the current directory holds the archive's own bytes -- removed\n");
}

TEST_F(LeftoverTest, UnderTheCommentsNameItIsDeletedFirst) {
  Put("A.RLE", 1000);
  EXPECT_EQ(Install(), 0);
  EXPECT_THAT(files.log(), ElementsAre("DELETE A.RLE", "READEND \\WINDOWS\\RLE\\RLE.ZIP 27", "READSTART B.RLE 47609",
                                       "DELETE B.RLE"));
  EXPECT_EQ(console.text(), "A.RLE in the current directory holds the archive's own bytes -- removed\n");
}

// Older than the archive: the user's copy, kept.
TEST_F(LeftoverTest, OlderThanTheArchiveItIsTheUsers) {
  Put("A.RLE", 999);
  EXPECT_EQ(Install(), 0);
  EXPECT_TRUE(files.Exists("A.RLE"));
  Put("B.RLE", 999);
  EXPECT_EQ(Install(), 75);
  EXPECT_TRUE(files.Exists("B.RLE"));
}

// The comment is the archive's text: a name that is not a catalogue entry
// is never looked at, let alone deleted.
TEST_F(LeftoverTest, CommentThatIsNoEntryDeletesNothing) {
  state.RememberedLogo = "..\\KEEP.RLE";
  Put("..\\KEEP.RLE", 5000);
  EXPECT_EQ(Install(), 0);
  EXPECT_TRUE(files.Exists("..\\KEEP.RLE"));
  EXPECT_THAT(files.log(), ElementsAre(kReadEnd, "READSTART B.RLE 47609", "DELETE B.RLE"));
}

}  // namespace
}  // namespace kavrin
