// pkzip as the utility runs it ("ECHO N | PKZIP -Z ARCHIVE") and as a user
// builds RLE.ZIP with it; Info-ZIP's unzip and Python's zipfile judge the
// results.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/tool_runs.h"

namespace kavrin {
namespace {

using testing::Python;
using testing::Shell;
using testing::Tool;

// What Python reads: the comment's bytes, testzip's verdict and each
// member's name and bytes (as hex), one line each.
std::string PythonView(const TempFolder& folder, const std::string& archive) {
  const testing::Run run = Python(folder.path(), R"(
import zipfile
with zipfile.ZipFile(')" + archive + R"(') as z:
    print(z.comment.hex())
    print(z.testzip())
    for i in z.infolist():
        print(i.filename, i.compress_type, z.read(i).hex())
)");
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

std::string CommentLine(const std::string& view) { return view.substr(0, view.find('\n')); }

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

struct Made {
  const char* name;
  const char* command;
  size_t old_comment;  // length of the comment the archive starts with
};
const Made kMade[] = {
    {"STORED", "zip -q -0 STORED.ZIP A.RLE B.RLE", 0},
    {"DEFLATED", "zip -q DEFLATED.ZIP A.RLE B.RLE && echo A.RLE | zip -q -z DEFLATED.ZIP", 5},
    {"ZIP64", "zip -q -fz ZIP64.ZIP A.RLE B.RLE", 0},
    {"EMPTY", "python3 -c \"import zipfile; zipfile.ZipFile('EMPTY.ZIP', 'w').close()\"", 0},
    {"OURS", "${BIN}/pkzip -a OURS A.RLE B.RLE", 0},
};

TEST(PkzipComment, SetsTheCommentAndKeepsEveryOtherByte) {
  for (const Made& made : kMade) {
    SCOPED_TRACE(made.name);
    const TempFolder folder;
    folder.Write("A.RLE", std::string(40000, 'a') + "tail");
    folder.Write("B.RLE", "b picture");
    ASSERT_EQ(
        Shell(folder.path(), std::string("BIN=") + KAVRIN_BIN_DIR + "; " + made.command).status, 0);
    const std::string archive = std::string(made.name) + ".ZIP";
    const std::string before = folder.Read(archive);
    const std::string view_before = PythonView(folder, archive);

    // What ECHO writes into the pipe: the text, a space, CR LF.
    const testing::Run run = Tool(folder.path(), "pkzip", {"-Z", made.name}, "B.RLE \r\n");
    ASSERT_EQ(run.status, 0) << run.err;

    const std::string after = folder.Read(archive);
    const size_t kept = before.size() - 22 - made.old_comment;
    EXPECT_TRUE(after.compare(0, kept, before, 0, kept) == 0)
        << "bytes before the end record changed";
    EXPECT_EQ(after.size(), kept + 22 + 5);
    const std::string view = PythonView(folder, archive);
    EXPECT_EQ(CommentLine(view), Hex("B.RLE"));
    EXPECT_EQ(view.substr(view.find('\n')), view_before.substr(view_before.find('\n')));
    EXPECT_NE(view.find("\nNone\n"), std::string::npos) << view;
    const testing::Run z = Shell(folder.path(), "unzip -z " + archive);
    EXPECT_EQ(z.out.substr(z.out.find('\n') + 1), "B.RLE\n");
    if (std::string(made.name) != "EMPTY") {  // unzip calls an empty archive a warning
      EXPECT_EQ(Shell(folder.path(), "unzip -tq " + archive).status, 0);
    }
    const testing::Run list = Tool(folder.path(), "pkunzip", {"-v", made.name});
    EXPECT_EQ(list.out.substr(0, list.out.find('\r')), "Searching ZIP: " + archive + " - B.RLE");
  }
}

TEST(PkzipComment, TakesRawBytesUpTo65535) {
  const struct {
    std::string input;
    bool taken;
    std::string comment;
  } cases[] = {
      {"\x82t\xE9 \xA0\tX\t \r\n\n", true, "\x82t\xE9 \xA0\tX"},
      {std::string(65535, 'x') + " \r\n", true, std::string(65535, 'x')},
      {std::string(65536, 'x'), false, ""},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.size());
    const TempFolder folder;
    folder.Write("B.RLE", "b");
    ASSERT_EQ(Shell(folder.path(), "zip -q RLE.ZIP B.RLE && echo OLD | zip -q -z RLE.ZIP").status,
              0);
    const std::string before = folder.Read("RLE.ZIP");
    const testing::Run run = Tool(folder.path(), "pkzip", {"-z", "RLE"}, c.input);
    if (!c.taken) {
      EXPECT_NE(run.status, 0);
      EXPECT_NE(run.err.find("RLE.ZIP"), std::string::npos) << run.err;
      EXPECT_TRUE(folder.Read("RLE.ZIP") == before);
      continue;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(CommentLine(PythonView(folder, "RLE.ZIP")) == Hex(c.comment));
    EXPECT_EQ(Shell(folder.path(), "unzip -tq RLE.ZIP").status, 0);
  }
}

// The update replaces the file a link points to, with the mode it had.
TEST(PkzipComment, KeepsModeAndUpdatesASymlinksTarget) {
  const TempFolder folder;
  folder.Write("store/B.RLE", "b");
  ASSERT_EQ(Shell(folder.Path("store"), "zip -q rle.zip B.RLE && chmod 640 rle.zip").status, 0);
  std::filesystem::create_symlink("store/rle.zip", folder.Path("RLE.ZIP"));
  const testing::Run run = Tool(folder.path(), "pkzip", {"-z", "RLE"}, "C.RLE\r\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("RLE.ZIP")));
  EXPECT_EQ(CommentLine(PythonView(folder, "store/rle.zip")), Hex("C.RLE"));
  struct stat st;
  ASSERT_EQ(stat(folder.Path("store/rle.zip").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.Names("store"), (std::vector<std::string>{"B.RLE", "rle.zip"}));
}

// No write bit: read-only for root too. Neither the comment nor an added
// file changes a byte of it.
TEST(Pkzip, LeavesAReadOnlyArchiveAsItIs) {
  const TempFolder folder;
  folder.Write("B.RLE", "b");
  folder.Write("C.RLE", "c");
  ASSERT_EQ(Shell(folder.path(), "zip -q RLE.ZIP B.RLE && chmod 0444 RLE.ZIP").status, 0);
  const std::string before = folder.Read("RLE.ZIP");
  for (const auto& [args, input] :
       {std::pair<std::vector<std::string>, std::string>{{"-z", "RLE"}, "C.RLE\r\n"},
        std::pair<std::vector<std::string>, std::string>{{"-a", "RLE", "C.RLE"}, ""}}) {
    SCOPED_TRACE(args[0]);
    const testing::Run run = Tool(folder.path(), "pkzip", args, input);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("Path/File access error"), std::string::npos) << run.err;
    EXPECT_TRUE(folder.Read("RLE.ZIP") == before);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"B.RLE", "C.RLE", "RLE.ZIP"}));
  }
}

TEST(PkzipAdd, BuildsArchivesThatUnzipAccepts) {
  const TempFolder folder;
  folder.Write("SUNSET.RLE", std::string(47000, 's'));
  folder.Write("landscap.rle", "landscape");
  folder.Write("new/SUNSET.RLE", "a new sunset");
  const testing::Run add =
      Tool(folder.path(), "pkzip", {"-A", "RLE", "SUNSET.RLE", "landscap.rle"});
  ASSERT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(Shell(folder.path(), "unzip -tq RLE.ZIP").status, 0);
  EXPECT_EQ(PythonView(folder, "RLE.ZIP"), "\nNone\nSUNSET.RLE 8 " + Hex(std::string(47000, 's')) +
                                               "\nLANDSCAP.RLE 8 " + Hex("landscape") + "\n");

  // The same DOS name again replaces the member.
  const testing::Run again = Tool(folder.path(), "pkzip", {"-a", "RLE.ZIP", "NEW\\sunset.rle"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Shell(folder.path(), "unzip -tq RLE.ZIP").status, 0);
  EXPECT_EQ(PythonView(folder, "RLE.ZIP"), "\nNone\nSUNSET.RLE 8 " + Hex("a new sunset") +
                                               "\nLANDSCAP.RLE 8 " + Hex("landscape") + "\n");
}

// An emulator's folder: lower-case names, which the shell's "*.RLE" leaves
// to pkzip, and a long name, which the shell's "*.rle" hands over.
TEST(PkzipAdd, TakesAWildcardWhateverTheCaseAndSaysWhyALongNameCannotGo) {
  const TempFolder folder;
  for (const char* name : {"bands.rle", "Checks.RLE", "landscape.rle", "readme.txt"})
    folder.Write(name, name);
  const testing::Run add = Tool(folder.path(), "pkzip", {"-a", "NEW.ZIP", "*.RLE"});
  ASSERT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(Shell(folder.path(), "unzip -tq NEW.ZIP").status, 0);
  EXPECT_EQ(Shell(folder.path(), "unzip -Z1 NEW.ZIP").out, "BANDS.RLE\nCHECKS.RLE\n");

  const testing::Run expanded = Shell(
      folder.path(), "BIN=" + testing::Quote(KAVRIN_BIN_DIR) + "; \"$BIN/pkzip\" -a ALL.ZIP *.rle");
  EXPECT_NE(expanded.status, 0);
  EXPECT_EQ(expanded.err, "PKZIP: adding landscape.rle: not an 8.3 name, which DOS cannot see\n");
  EXPECT_FALSE(std::filesystem::exists(folder.Path("ALL.ZIP")));
}

// A missing file fails at once; a folder only when libzip reads it while
// writing the new archive, after the first member went into its temporary.
TEST(PkzipAdd, LeavesTheOldArchiveWholeWhenAFileCannotBeAdded) {
  const struct {
    const char* bad;
    const char* named;  // in the message
  } cases[] = {{"MISSING.RLE", "MISSING.RLE"}, {"FOLDER", "RLE.ZIP"}};
  for (const auto [bad, named] : cases) {
    SCOPED_TRACE(bad);
    const TempFolder folder;
    folder.Write("B.RLE", "b");
    folder.MakeFolder("FOLDER");
    ASSERT_EQ(Shell(folder.path(), "zip -q RLE.ZIP B.RLE").status, 0);
    const std::string before = folder.Read("RLE.ZIP");
    const auto names = folder.Names();
    const testing::Run run = Tool(folder.path(), "pkzip", {"-a", "RLE", "B.RLE", bad});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
    EXPECT_TRUE(folder.Read("RLE.ZIP") == before);
    EXPECT_EQ(folder.Names(), names);
  }
}

// pkzip on its own still sets comments; -a needs pkzip-add beside it and
// says so, writing nothing.
TEST(Pkzip, WithoutItsAdderStillSetsCommentsAndSaysWhatAddingLacks) {
  const TempFolder folder;
  folder.Write("B.RLE", "b");
  ASSERT_EQ(Shell(folder.path(), "zip -q RLE.ZIP B.RLE && mkdir LONE && cp " +
                                     testing::Quote(std::string(KAVRIN_BIN_DIR) + "/pkzip") +
                                     " LONE/")
                .status,
            0);
  const testing::Run comment = Shell(folder.path(), "echo B.RLE | LONE/pkzip -z RLE");
  EXPECT_EQ(comment.status, 0) << comment.err;
  EXPECT_EQ(CommentLine(PythonView(folder, "RLE.ZIP")), Hex("B.RLE"));

  const testing::Run add = Shell(folder.path(), "LONE/pkzip -a NEW B.RLE");
  EXPECT_EQ(add.status, 1);
  EXPECT_EQ(add.err, "PKZIP: starting " + folder.Path("LONE/pkzip-add") + ": File not found\n");
  EXPECT_FALSE(std::filesystem::exists(folder.Path("NEW.ZIP")));
}

TEST(Pkzip, RefusesCommandLinesThatSelectNothing) {
  const TempFolder folder;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"RLE"}, {"-q", "RLE"}, {"-z"}, {"-a", "RLE"}}) {
    const testing::Run run = Tool(folder.path(), "pkzip", args);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("PKZIP"), std::string::npos);
  }
  EXPECT_TRUE(folder.Names().empty());
}

}  // namespace
}  // namespace kavrin
