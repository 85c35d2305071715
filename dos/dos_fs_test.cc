/*
 * Checks that DOS paths come apart correctly, that they resolve to the right host entry, and that
 * failures carry the right DOS error code. The parsing, cutting, matching and counting tests run
 * tables of cases through pure functions, so their drive root "/x" need not exist. The other tests
 * build real files in a TempFolder, map it as a drive and compare host paths. Expected failures go
 * through CodeOf, where 0 stands for a call that succeeds. Several tests put names that differ
 * only in letter case side by side, so they need a host file system that tells case apart.
 */
#include "dos/dos_fs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/dos_code_of.h"
#include "testing/temp_folder.h"

namespace kavrin {
namespace {

using ::testing::ElementsAre;

// Maps drive C alone, so a path on another letter parses but is not mapped when it comes to a
// lookup. current_dir is handed on as given and therefore has to be in DriveMap's own form, with a
// backslash at both ends, as in "\SUB\".
DriveMap DrivesAt(const std::string& root, const Text& current_dir = "\\") {
  DriveMap drives;
  drives.Map('C', root);
  drives.set_current_dir(current_dir);
  return drives;
}

TEST(CutTo83Test, CutsBaseToEightAndExtensionToThree) {
  // Base and extension are cut separately: README.TEXT keeps its six-letter base and loses only
  // the last T of the extension. The lower-case row shows that cutting leaves letter case alone;
  // upper-casing is a separate step of the parsing.
  const struct { Text in, out; } cases[] = {
      {"LANDSCAPE.RLE", "LANDSCAP.RLE"}, {"WIN.COM", "WIN.COM"},
      {"README.TEXT", "README.TEX"},     {"ABCDEFGHIJ", "ABCDEFGH"},
      {"A.", "A"},                       {"TEMP.$$$", "TEMP.$$$"},
      {"lower.case", "lower.cas"},       {"12345678.123", "12345678.123"},
  };
  for (const auto& c : cases) EXPECT_EQ(CutTo83(c.in), c.out) << c.in;
}

TEST(ParseDosPathTest, TakesPathsApart) {
  const struct {
    Text path, current_dir;
    char drive;
    std::vector<Text> components;
    bool null_device;
  } cases[] = {
      {"C:\\WINDOWS\\SYSTEM\\win.cnf", "\\", 'C', {"WINDOWS", "SYSTEM", "WIN.CNF"}, false},
      {"windows\\win.com", "\\SUB\\", 'C', {"SUB", "WINDOWS", "WIN.COM"}, false},
      {"c:win.com", "\\SUB\\", 'C', {"SUB", "WIN.COM"}, false},
      {"d:foo", "\\SUB\\", 'D', {"FOO"}, false},  // other drives from their root
      {"/windows/win.com", "\\SUB\\", 'C', {"WINDOWS", "WIN.COM"}, false},
      {"\\A\\.\\B\\..\\C", "\\", 'C', {"A", "C"}, false},
      {"..\\X", "\\SUB\\DIR\\", 'C', {"SUB", "X"}, false},
      {"\\WINDOWSXYZ\\LONGFILENAME.TEXT", "\\", 'C', {"WINDOWSX", "LONGFILE.TEX"}, false},
      {"\\WINDOWS\\", "\\", 'C', {"WINDOWS"}, false},
      {"C:", "\\SUB\\", 'C', {"SUB"}, false},
      {"C:\\", "\\SUB\\", 'C', {}, false},
      {"\\DIR\\NUL.TXT", "\\", 'C', {"DIR", "NUL.TXT"}, true},
      {"nul", "\\SUB\\", 'C', {"SUB", "NUL"}, true},
      {"NULL", "\\", 'C', {"NULL"}, false},
      {"TEMP.$$$", "\\", 'C', {"TEMP.$$$"}, false},
      {"MY-PICS\\A B.~1", "\\", 'C', {"MY-PICS", "A B.~1"}, false},
  };
  for (const auto& c : cases) {
    const DosPath path = ParseDosPath(c.path, DrivesAt("/x", c.current_dir));
    EXPECT_EQ(path.drive, c.drive) << c.path;
    EXPECT_EQ(path.components, c.components) << c.path;
    EXPECT_EQ(path.null_device, c.null_device) << c.path;
  }
}

TEST(ParseDosPathTest, RejectsBadNames) {
  // Each path is parsed from \SUB\, so in "..\..\X" the first ".." uses up SUB and the second one
  // goes above the root, which gives 76. A colon counts as a drive mark only in second place:
  // "1:FOO" is a bad drive (68), but "AB:C" is a bad name (64). The literal "\x01" "A" is split
  // because a hex escape takes in every hex digit that follows, and "\x01A" would be the single
  // byte 1A.
  const struct { Text path; int code; } cases[] = {
      {"", 64},          {"A\"B", 64},      {"A+B", 64},       {"A,B", 64},
      {"A;B", 64},       {"A<B", 64},       {"A=B", 64},       {"A>B", 64},
      {"A[B", 64},       {"A]B", 64},       {"A|B", 64},       {"AB:C", 64},
      {"C:\\A:B", 64},   {"\x01" "A", 64},  {"A\tB", 64},      {"A*.TXT", 64},
      {"A?.TXT", 64},    {"A.B.C", 64},     {".PROFILE", 64},  {"A\\\\B", 64},
      {"1:FOO", 68},     {"\\..", 76},      {"..\\..\\X", 76},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CodeOf([&] { ParseDosPath(c.path, DrivesAt("/x", "\\SUB\\")); }), c.code)
        << c.path;
}

// Wildcards pass only in the last component; the same star in a folder name is a bad name, 64. The
// pattern is upper-cased like any other component, so it can be compared with upper-case entry
// names directly.
TEST(ParseDosPatternTest, AllowsWildcardsInTheNameOnly) {
  const DriveMap drives = DrivesAt("/x");
  EXPECT_THAT(ParseDosPattern("\\WINDOWS\\RLE\\*.rle", drives).components,
              ElementsAre("WINDOWS", "RLE", "*.RLE"));
  EXPECT_EQ(CodeOf([&] { ParseDosPattern("\\W*\\A.RLE", drives); }), 64);
}

TEST(MatchesPatternTest, FollowsDosWildcards) {
  // "A?.TXT" takes A.TXT because a '?' at the end of the base may match nothing, but not ABC.TXT,
  // whose third letter has no place in the pattern. '*' fills the rest of its part with '?', so
  // "A*C" becomes A and seven '?', the C is dropped, and ABX matches. A plain letter must be
  // there: B.RL fails "*.RLE" for want of the E.
  const struct { Text name, pattern; bool match; } cases[] = {
      {"A.TXT", "*.*", true},        {"A", "*.*", true},
      {"A", "*", true},              {"A.TXT", "*", false},
      {"AB.TXT", "A?.TXT", true},    {"A.TXT", "A?.TXT", true},
      {"ABC.TXT", "A?.TXT", false},  {"LANDSCAP.RLE", "*.RLE", true},
      {"B.RL", "*.RLE", false},      {"TEMP.$$$", "TEMP.$$$", true},
      {"TEMPX.$$$", "TEMP.$$$", false}, {"ABX", "A*C", true},  // after '*' nothing counts
      {"B.RLE", "?.R*", true},       {"BB.RLE", "?.R*", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

// Drive C over a folder that looks like an installation copied from a
// mounted image: mixed-case host names.
class DosFileSystemTest : public ::testing::Test {
 protected:
  // landscape.rle has nine letters before the dot and so is not an 8.3 name. It is here to be
  // overlooked: the tests ask for LANDSCAP.RLE and must neither find this file nor be led to write
  // over it.
  DosFileSystemTest() {
    root_.Write("Windows/System/win.cnf", "cnf");
    root_.Write("Windows/win.com", "com");
    root_.Write("Windows/RLE/landscape.rle", "long");
    root_.Write("Windows/RLE/sunset.RLE", "s");
  }
  // Every call gives a new object that does not remember folders, so no check can lean on what an
  // earlier lookup found.
  DosFileSystem Fs(const Text& current_dir = "\\") const {
    return DosFileSystem(DrivesAt(root_.path(), current_dir));
  }
  TempFolder root_;
};

TEST_F(DosFileSystemTest, FindsHostNamesWithoutRegardToCase) {
  const std::string expected = root_.Path("Windows/System/win.cnf");
  EXPECT_EQ(Fs().FindExisting("\\WINDOWS\\SYSTEM\\WIN.CNF"), expected);
  EXPECT_EQ(Fs().FindExisting("c:/windows/system/Win.Cnf"), expected);
  EXPECT_EQ(Fs("\\WINDOWS\\").FindExisting("system\\win.cnf"), expected);
  EXPECT_EQ(Fs().FindExisting("\\WINDOWS"), root_.Path("Windows"));
  // The drive's own folder comes back exactly as it was mapped, with no separator added at the
  // end.
  EXPECT_EQ(Fs().FindExisting("\\"), root_.path());
}

TEST_F(DosFileSystemTest, WritesTheExistingHostFileElseAnUpperCaseName) {
  // PathToOpen has one signature, so it settles the type of write and thereby picks the
  // PathForWrite overload that takes only a path. A second overload of PathToOpen would leave the
  // type open and the loop would not compile.
  for (const auto write : {&DosFileSystem::PathForWrite, &DosFileSystem::PathToOpen}) {
    const DosFileSystem fs = Fs();
    EXPECT_EQ((fs.*write)("\\WINDOWS\\WIN.COM"), root_.Path("Windows/win.com"));
    EXPECT_EQ((fs.*write)("\\windows\\wincom.sav"), root_.Path("Windows/WINCOM.SAV"));
    EXPECT_EQ((fs.*write)("\\windows\\LandScape.rle"), root_.Path("Windows/LANDSCAP.RLE"));
    EXPECT_EQ((fs.*write)("\\windows\\nul"), "/dev/null");
  }
}

// With the folder's names handed back for the temporary file beside it:
// the same paths, and the names of the folder the file is in (none for a
// drive's folder itself or the null device).
TEST_F(DosFileSystemTest, WritesTheSamePathsWhenHandingBackTheFoldersNames) {
  // held is an entry known to be in the folder the file belongs to, which shows that names
  // describes that folder and not, say, the drive's root. A null held means that names must stay
  // empty.
  const struct { Text path; std::string host; const char* held; } cases[] = {
      {"\\WINDOWS\\WIN.COM", root_.Path("Windows/win.com"), "WIN.COM"},
      {"\\windows\\wincom.sav", root_.Path("Windows/WINCOM.SAV"), "WIN.COM"},
      {"\\windows\\system\\LandScape.rle", root_.Path("Windows/System/LANDSCAP.RLE"), "WIN.CNF"},
      {"NEW.TXT", root_.Path("NEW.TXT"), "WINDOWS"},
      {"\\WINDOWS\\NUL", "/dev/null", nullptr},
      {"NUL", "/dev/null", nullptr},
      {"\\", root_.path(), nullptr},
  };
  for (const auto& c : cases) {
    std::optional<FolderNames> names;
    EXPECT_EQ(Fs().PathForWrite(c.path, names), c.host) << c.path;
    // This has to stop the test on a mismatch: if names were filled where none are expected, the
    // next line would pass a null held to Holds.
    ASSERT_EQ(names.has_value(), c.held != nullptr) << c.path;
    if (names) EXPECT_TRUE(names->Holds(c.held)) << c.path;
  }
}

// What the lookup's lstat said, handed back with the path.
TEST_F(DosFileSystemTest, TellsWhatTheLookupSawOfTheEntry) {
  const struct { Text path; mode_t type; } cases[] = {
      {"\\WINDOWS", S_IFDIR}, {"\\", S_IFDIR}, {"\\WINDOWS\\WIN.COM", S_IFREG},
      {"NUL", 0}, {"\\WINDOWS\\NUL", 0},
  };
  for (const auto& c : cases) {
    // Left unset on purpose of the check: the 0 expected for NUL can be relied on only if
    // FindExisting fills the struct for the null device too. Masking with S_IFMT leaves the file
    // type and drops the permission bits, which depend on the host.
    struct stat st;
    Fs().FindExisting(c.path, st);
    EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.path;
  }
}

TEST_F(DosFileSystemTest, LongHostNamesAreNotSeen) {
  EXPECT_EQ(CodeOf([&] { Fs().FindExisting("\\WINDOWS\\RLE\\LANDSCAP.RLE"); }), 53);
  // The name is cut before the folder is searched, and landscape.rle does not match the result.
  // The write therefore gets a new file beside the long-named one.
  EXPECT_EQ(Fs().PathForWrite("\\WINDOWS\\RLE\\LANDSCAPE.RLE"),
            root_.Path("Windows/RLE/LANDSCAP.RLE"));
}

TEST_F(DosFileSystemTest, MissingPartsGiveTheirCodes) {
  // find and write are the codes of the two kinds of lookup, 0 meaning success. They differ only
  // for a missing last component, which a write may create. A missing folder, an unmapped drive
  // and a bad name stop both.
  const struct { Text path; int find, write; } cases[] = {
      {"\\WINDOWS\\MISSING.TXT", 53, 0},
      {"\\NOPE\\WIN.COM", 76, 76},
      {"\\WINDOWS\\WIN.COM\\X", 76, 76},  // a file where a folder should be
      {"\\NOPE\\NUL", 76, 76},            // NUL tells whether a folder exists
      {"E:\\WIN.COM", 68, 68},
      {"\\WIN*.COM", 64, 64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodeOf([&] { Fs().FindExisting(c.path); }), c.find) << c.path;
    EXPECT_EQ(CodeOf([&] { Fs().PathForWrite(c.path); }), c.write) << c.path;
    std::optional<FolderNames> names;
    EXPECT_EQ(CodeOf([&] { Fs().PathForWrite(c.path, names); }), c.write) << c.path;
    // Only the missing file itself is no failure for FindIfExists.
    EXPECT_EQ(CodeOf([&] { EXPECT_EQ(Fs().FindIfExists(c.path), std::nullopt) << c.path; }),
              c.find == 53 ? 0 : c.find)
        << c.path;
  }
}

// What a message gives as the host path, found or not.
TEST_F(DosFileSystemTest, HostPathOfFollowsTheHostNamesAsFarAsTheyGo) {
  // Host spelling is followed only as far as entries exist. In \WINDOWS\NEW\RLE\RLE.ZIP nothing is
  // called NEW, so everything from there on is upper-case, although Windows has an RLE folder of
  // its own. WIN.COM\X shows that a file in a folder's place still lends its host name, with the
  // rest appended.
  const struct { Text path; std::string host; } cases[] = {
      {"\\WINDOWS\\SYSTEM\\WIN.CNF", root_.Path("Windows/System/win.cnf")},
      {"\\windows\\rle\\rle.zip", root_.Path("Windows/RLE/RLE.ZIP")},
      {"\\WINDOWS\\NEW\\RLE\\RLE.ZIP", root_.Path("Windows/NEW/RLE/RLE.ZIP")},
      {"\\WINDOWS\\WIN.COM\\X", root_.Path("Windows/win.com/X")},
      {"\\WINDOWS\\LANDSCAPE.RLE", root_.Path("Windows/LANDSCAP.RLE")},
      {"E:\\WIN.COM", ""},
      {"\\WIN*.COM", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Fs().HostPathOf(c.path), c.host) << c.path;
  DriveMap gone;
  // The drive's own folder is missing here, which makes other lookups fail with 71. HostPathOf
  // still has to give a path that a message can show.
  gone.Map('C', root_.Path("gone"));
  EXPECT_EQ(DosFileSystem(gone).HostPathOf("\\WINDOWS"), root_.Path("gone/WINDOWS"));
}

TEST_F(DosFileSystemTest, NullDeviceInAnyExistingFolder) {
  EXPECT_EQ(Fs().FindExisting("\\WINDOWS\\NUL.TXT"), "/dev/null");
  EXPECT_EQ(Fs("\\WINDOWS\\").PathForWrite("nul"), "/dev/null");
  // There is no folder ANY, and the answer is still true: IsNullDevice judges the path alone,
  // while FindExisting also wants the folder to exist. NUL counts only as the last component, so
  // \NUL\X is an ordinary path.
  EXPECT_TRUE(Fs().IsNullDevice("C:\\ANY\\NUL.COM"));
  EXPECT_FALSE(Fs().IsNullDevice("\\NUL\\X"));
  EXPECT_FALSE(Fs().IsNullDevice("NULL"));
}

TEST(DosFileSystemCaseTest, FirstHostNameInByteOrderWins) {
  TempFolder root;
  // Created in an order unlike the expected choice.
  root.Write("abc.TXT", "1");
  root.Write("aBC.txt", "2");
  root.Write("Abc.txt", "3");
  root.Write("sub/x.txt", "lower");
  root.Write("SUB/y.txt", "upper");
  root.Write("Sub/z.txt", "mixed");
  const DosFileSystem fs(DrivesAt(root.path()));
  // Upper-case letters come before lower-case ones in byte order. Abc.txt wins on its first
  // letter, A (41 hex) against a (61 hex), and aBC.txt would come next on its second.
  EXPECT_EQ(fs.FindExisting("ABC.TXT"), root.Path("Abc.txt"));
  EXPECT_EQ(fs.PathForWrite("abc.txt"), root.Path("Abc.txt"));
  // The rule picks one folder for each component and does not merge variants. SUB comes before Sub
  // and sub, so y.txt is found there, while x.txt in sub cannot be reached and gives 53.
  EXPECT_EQ(fs.FindExisting("\\sub\\y.txt"), root.Path("SUB/y.txt"));
  EXPECT_EQ(CodeOf([&] { fs.FindExisting("\\SUB\\X.TXT"); }), 53);
  // With the upper-case name among the variants, it is the first.
  root.Write("win.com", "1");
  root.Write("WIN.COM", "2");
  root.Write("Win.Com", "3");
  root.Write("rle/a.rle", "lower");
  root.Write("RLE/A.RLE", "upper");
  EXPECT_EQ(fs.FindExisting("win.com"), root.Path("WIN.COM"));
  EXPECT_EQ(fs.PathForWrite("win.com"), root.Path("WIN.COM"));
  EXPECT_EQ(fs.FindExisting("\\rle\\a.rle"), root.Path("RLE/A.RLE"));
}

// Remembered only when asked for, and for as long as the object lives: a
// link to a folder, deleted and replaced by a folder of another spelling,
// which a fresh lookup finds at once; through the remembered path the
// name is in no folder (76).
TEST(RememberedFoldersTest, AreLookedUpAgainOnlyWhenNotAskedFor) {
  TempFolder root;
  root.Write("real/A", "a");
  ASSERT_EQ(symlink("real", root.Path("SUB").c_str()), 0);
  DosFileSystem remembering(DrivesAt(root.path()));
  remembering.RememberFolders();
  const DosFileSystem fresh(DrivesAt(root.path()));
  // Both objects look the path up once, which is what puts SUB into the remembering one's folder
  // map before the link goes. The cast gives the list a single pointer type, as remembering is not
  // const and fresh is.
  for (const DosFileSystem* fs : {static_cast<const DosFileSystem*>(&remembering), &fresh})
    EXPECT_EQ(fs->FindExisting("\\SUB\\A"), root.Path("SUB/A"));
  ASSERT_EQ(unlink(root.Path("SUB").c_str()), 0);
  root.Write("sub/A", "b");
  EXPECT_EQ(fresh.FindExisting("\\SUB\\A"), root.Path("sub/A"));
  // The remembered host path still ends in SUB, which no longer exists; the new folder is sub. A
  // name missing from an existing folder would be 53, but here the folder itself is gone, so it is
  // 76, and a write fails likewise.
  EXPECT_EQ(CodeOf([&] { remembering.FindExisting("\\SUB\\A"); }), 76);
  EXPECT_EQ(CodeOf([&] { remembering.PathForWrite("\\SUB\\NEW"); }), 76);
}

// The folder read once gives every name the path the folder read for each
// name gives, also after files the writer added under names it chose.
TEST(FolderNamesTest, GivesThePathsOfAFolderReadForEachName) {
  TempFolder root;
  for (const char* name : {"abc.TXT", "aBC.txt", "Abc.txt", "win.com", "WIN.COM", "x.rle"})
    root.Write(name, "1");
  const DosFileSystem fs(DrivesAt(root.path()));
  FolderNames names(root.path(), false);
  const std::vector<Text> asked = {"ABC.TXT", "abc.txt", "WIN.COM", "X.RLE", "NEW.RLE", "new2.rle"};
  // The overload without names looks at the folder anew each time and serves as the yardstick for
  // the one that keeps its knowledge in names.
  for (const Text& name : asked) EXPECT_EQ(fs.PathForWrite(name, names), fs.PathForWrite(name)) << name;
  // The file is written to disk and also told to names, because names does not notice by itself
  // what is added after it has learnt about the folder. NEW.RLE was asked for above while missing,
  // so an answer kept from then would show up in the second round.
  for (const char* added : {"NEW.RLE", "Abb.txt"}) {
    root.Write(added, "2");
    names.Add(added);
  }
  for (const Text& name : asked) EXPECT_EQ(fs.PathForWrite(name, names), fs.PathForWrite(name)) << name;
  EXPECT_TRUE(names.Holds("new.rle"));
  EXPECT_TRUE(names.Holds("ABB.TXT"));
  EXPECT_FALSE(names.Holds("~KV12345.TMP"));
  // A missing folder is reported by the constructor itself, before any name is asked for.
  EXPECT_EQ(CodeOf([] { FolderNames("/nonexistent-folder", false); }), 76);
}

// Letters a-z in either case make the spellings; on a UTF-8 host a name
// beyond printable ASCII may be spelt in other bytes too.
TEST(CaseSpellingsTest, TwoForEachLetter) {
  // Each letter doubles the count: TEMP.$$$ has four letters, so 2*2*2*2 = 16, and ~KV00000.TMP
  // has five, so 32. Digits and signs add nothing, which leaves 12345678.901 with 1. A result of 0
  // does not mean that no file can match but that the spellings cannot be listed, so the folder
  // has to be read. 7F counts as beyond printable ASCII.
  const struct { Text name; bool utf8; uint64_t spellings; } cases[] = {
      {"TEMP.$$$", false, 16},       {"~KV00000.TMP", true, 32}, {"P000.RLE", true, 16},
      {"12345678.901", true, 1},     {"WIN.COM", false, 64},     {"\x8E.RLE", false, 8},
      {"\x8E.RLE", true, 0},        {"A\x7F.TXT", true, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CaseSpellings(c.name, c.utf8), c.spellings) << c.name << " " << c.utf8;
}

// A missing name in a folder of thousands of files is looked up spelling by
// spelling; in a folder of one block, or with too many spellings, the
// folder is read.
TEST(ProbingBeatsReadingTest, ByTheFolderSize) {
  // Seen as folder bytes for each lookup, probing is expected to win at 8448, 2112 and 1024
  // (135168/16, 135168/64, 4096/4), and reading at 256, 132 and about 6 (4096/16, 135168/1024,
  // 100/16). A change to the cost estimate has to keep its turning point between these two groups.
  const struct { uint64_t lookups, folder_bytes; bool probe; } cases[] = {
      {16, 135168, true},    // TEMP.$$$ beside 5,000 files on ext4
      {64, 135168, true},    // WIN.COM there
      {1024, 135168, false}, // VGALOGO.LGO there
      {16, 4096, false},     // TEMP.$$$ in a folder of one block
      {4, 4096, true},
      {16, 100, false},      // a few files on tmpfs
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProbingBeatsReading(c.lookups, c.folder_bytes), c.probe)
        << c.lookups << " " << c.folder_bytes;
}

// In a folder big enough that a missing name's spellings are looked up one
// by one, every lookup still finds a case variant that is there, and the
// first in byte order.
TEST(DosFileSystemCaseTest, VariantsInABigFolderAreFoundByEveryLookup) {
  TempFolder root;
  for (int i = 0; i < 1500; ++i) root.Write("F" + std::to_string(i) + ".DAT", "");
  root.Write("temp.$$$", "lower");
  root.Write("tEMP.$$$", "mixed");
  root.Write("p000.Rle", "picture");
  root.Write("~kv00000.tmp", "the user's");
  root.Write("sUb/x1", "inside");
  struct stat st;
  ASSERT_EQ(stat(root.path().c_str(), &st), 0);
  // 32 is the largest number of spellings a single name below has, that of ~KV00001.TMP. Without
  // this check a folder that the file system reports as small would be read instead, and the test
  // would pass without trying the lookup by spellings.
  ASSERT_TRUE(ProbingBeatsReading(32, static_cast<uint64_t>(st.st_size)))
      << "the folder is too small to be looked up name by name";
  const DosFileSystem fs(DrivesAt(root.path()));
  // Both variants begin with a small t, so the second letter decides: E comes before e, and
  // tEMP.$$$ is the first.
  EXPECT_EQ(fs.FindExisting("TEMP.$$$"), root.Path("tEMP.$$$"));
  EXPECT_EQ(fs.FindIfExists("p000.rle"), root.Path("p000.Rle"));
  EXPECT_EQ(fs.PathForWrite("P000.RLE"), root.Path("p000.Rle"));
  EXPECT_EQ(fs.FindExisting("\\SUB\\X1"), root.Path("sUb/x1"));
  EXPECT_EQ(fs.PathForWrite("\\SUB\\X2"), root.Path("sUb/X2"));
  EXPECT_EQ(fs.FindIfExists("TEMP.$$1"), std::nullopt);
  EXPECT_EQ(fs.PathForWrite("P001.RLE"), root.Path("P001.RLE"));

  // One object answers all five questions, and the spellings it looks up add up across them. It
  // may thus turn from single lookups to reading the folder on the way, and the answers must be
  // the same on either side of that point.
  const FolderNames names(root.path(), false);
  EXPECT_EQ(fs.PathForWrite("TEMP.$$$", names), root.Path("tEMP.$$$"));
  EXPECT_EQ(fs.PathForWrite("P000.RLE", names), root.Path("p000.Rle"));
  EXPECT_EQ(fs.PathForWrite("P001.RLE", names), root.Path("P001.RLE"));
  EXPECT_TRUE(names.Holds("~KV00000.TMP"));
  EXPECT_FALSE(names.Holds("~KV00001.TMP"));
}

TEST(DosFileSystemMatchTest, ListsWhatDosSees) {
  TempFolder root;
  // Of these only four entries are left for DOS, together with the folder Sub: b.rle and B.RLE are
  // one name, landscape.rle and x.tar.gz are not 8.3 names, and nul.rle would be the null device.
  // In order of name they are A.RLE, B.RLE, C.TXT and SUB.
  for (const char* name : {"b.rle", "B.RLE", "a.rle", "landscape.rle", "c.txt", "nul.rle",
                           "x.tar.gz"})
    root.Write(std::string("RLE/") + name, "");
  root.MakeFolder("RLE/Sub");
  const DosFileSystem fs(DrivesAt(root.path()));

  std::vector<Text> names;
  for (const DosEntry& e : fs.FindMatching("\\rle\\*.RLE")) names.push_back(e.name);
  EXPECT_THAT(names, ElementsAre("A.RLE", "B.RLE"));
  EXPECT_EQ(fs.FindMatching("\\RLE\\B.RLE").at(0).host_path, root.Path("RLE/B.RLE"));

  const auto all = fs.FindMatching("\\RLE\\*.*");
  // Stops the test on a wrong count, since the lines below index the list up to 3.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[3].name, "SUB");
  EXPECT_TRUE(all[3].is_folder);
  EXPECT_FALSE(all[0].is_folder);
  EXPECT_TRUE(fs.FindMatching("\\RLE\\*.BAK").empty());
  EXPECT_EQ(CodeOf([&] { fs.FindMatching("\\NONE\\*.*"); }), 76);
}

// On a UTF-8 host a name typed there and the host's own names meet in code
// page 437; names that came through unconverted still find their files.
TEST(DosFileSystemUtf8Test, HostNamesAndCodePageNamesMeet) {
  TempFolder root;
  root.Write("\xC3\x84\xC3\x96/Win.com", "umlauts");  // "ÄÖ" as a UTF-8 host spells it
  root.Write("RAW/\x8E.RLE", "raw");                  // a name a DOS program wrote as is
  DriveMap drives = DrivesAt(root.path());
  drives.set_utf8_names(true);
  const DosFileSystem fs(drives);
  const std::string umlauts = root.Path("\xC3\x84\xC3\x96/Win.com");
  // 8E and 99 are Ä and Ö in code page 437, so the host's UTF-8 name is converted before it is
  // compared. The next line gives the UTF-8 bytes as they are, and these must reach the same
  // folder.
  EXPECT_EQ(fs.FindExisting("\\\x8E\x99\\WIN.COM"), umlauts);
  EXPECT_EQ(fs.FindExisting("\\\xC3\x84\xC3\x96\\WIN.COM"), umlauts);
  // A lone 8E byte is not valid UTF-8, so this host name can be found only by its bytes. A name
  // that does not exist yet is spelt in UTF-8 instead: 99 becomes C3 96.
  EXPECT_EQ(fs.FindExisting("\\RAW\\\x8E.RLE"), root.Path("RAW/\x8E.RLE"));
  EXPECT_EQ(fs.PathForWrite("\\RAW\\\x99.RLE"), root.Path("RAW/\xC3\x96.RLE"));
  std::vector<Text> names;
  for (const DosEntry& e : fs.FindMatching("\\*.*")) names.push_back(e.name);
  EXPECT_THAT(names, ElementsAre("RAW", "\x8E\x99"));

  // fs took its own copy of the drives and is not affected by this; a new object is needed to see
  // names as plain bytes. The UTF-8 folder then no longer matches 8E 99, and as it is a folder on
  // the way, the code is 76 and not 53.
  drives.set_utf8_names(false);
  const DosFileSystem raw(drives);
  EXPECT_EQ(CodeOf([&] { raw.FindExisting("\\\x8E\x99\\WIN.COM"); }), 76);
  EXPECT_EQ(raw.PathForWrite("\\RAW\\\x99.RLE"), root.Path("RAW/\x99.RLE"));
}

// Environment blocks as the process gets them.
class DriveMapTest : public ::testing::Test {
 protected:
  // Builds a block in the form of environ: writable strings and a null pointer at the end. The
  // pointers lead into the strings of env_, so env_ must be in place before block is filled and
  // must not change until FromEnvironment returns.
  DriveMap From(std::vector<std::string> env, const std::string& cwd) {
    env_ = std::move(env);
    std::vector<char*> block;
    for (std::string& entry : env_) block.push_back(entry.data());
    block.push_back(nullptr);
    return DriveMap::FromEnvironment(block.data(), cwd);
  }
  TempFolder host_;
  std::vector<std::string> env_;
};

TEST_F(DriveMapTest, MapsLettersFromTheEnvironment) {
  host_.MakeFolder("c");
  host_.Write("d/Data/File.txt", "d");
  // D is given twice and the first entry counts. The lower-case variable and the empty value map
  // nothing, so E and F stay unmapped.
  const DriveMap drives = From({"PATH=/bin", "DOSDRIVE_D=" + host_.Path("d"),
                                "dosdrive_e=" + host_.Path("d"), "DOSDRIVE_F=",
                                "DOSDRIVE_D=/elsewhere"},
                               host_.Path("c"));
  EXPECT_EQ(drives.Root('C'), host_.Path("c"));
  EXPECT_EQ(drives.Root('D'), host_.Path("d"));
  EXPECT_FALSE(drives.IsMapped('E'));
  EXPECT_FALSE(drives.IsMapped('F'));
  const DosFileSystem fs(drives);
  EXPECT_EQ(fs.FindExisting("d:data\\file.txt"), host_.Path("d/Data/File.txt"));
  EXPECT_EQ(CodeOf([&] { fs.FindExisting("E:\\FILE.TXT"); }), 68);
}

TEST_F(DriveMapTest, DriveWithoutItsHostFolderIsNotReady) {
  host_.Write("file", "not a folder");
  // A root that is a file counts as missing just like one that is not there. The drive is checked
  // before anything on it, so 71 also comes where a missing SUB would give 76, where FindIfExists
  // would give nullopt, and for NUL.
  for (const char* root : {"gone", "file"}) {
    const DosFileSystem fs(From({"DOSDRIVE_D=" + host_.Path(root)}, host_.path()));
    EXPECT_EQ(CodeOf([&] { fs.FindExisting("D:\\X"); }), 71) << root;
    EXPECT_EQ(CodeOf([&] { fs.FindIfExists("D:\\X"); }), 71) << root;
    EXPECT_EQ(CodeOf([&] { fs.FindExisting("D:\\SUB\\X"); }), 71) << root;
    EXPECT_EQ(CodeOf([&] { fs.FindExisting("D:\\"); }), 71) << root;
    EXPECT_EQ(CodeOf([&] { fs.PathForWrite("D:\\X"); }), 71) << root;
    std::optional<FolderNames> names;
    EXPECT_EQ(CodeOf([&] { fs.PathForWrite("D:\\X", names); }), 71) << root;
    EXPECT_EQ(CodeOf([&] { fs.PathForWrite("D:\\SUB\\X", names); }), 71) << root;
    EXPECT_EQ(CodeOf([&] { fs.PathForWrite("D:\\NUL"); }), 71) << root;
    EXPECT_EQ(CodeOf([&] { fs.FindMatching("D:\\*.*"); }), 71) << root;
  }
}

TEST_F(DriveMapTest, CurrentDirectoryIsTheHostFolderInsideDriveC) {
  host_.MakeFolder("drive/Windows/System");
  host_.MakeFolder("drive/Long Folder Name");
  host_.MakeFolder("outside");
  const std::string drive = "DOSDRIVE_C=" + host_.Path("drive");
  // The part of cwd below the drive's folder becomes the DOS directory: drive/Windows/System less
  // drive is \WINDOWS\SYSTEM. A folder outside the drive, or one whose name has no 8.3 form, falls
  // back to the root. The folder is only passed as a string; the test process does not change its
  // own.
  const struct { std::string cwd; Text dir; } cases[] = {
      {host_.Path("drive/Windows/System"), "C:\\WINDOWS\\SYSTEM"},
      {host_.Path("drive"), "C:\\"},
      {host_.Path("outside"), "C:\\"},
      {host_.Path("drive/Long Folder Name"), "C:\\"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DosFileSystem(From({drive}, c.cwd)).CurrentDirectory(), c.dir) << c.cwd;
}

TEST_F(DriveMapTest, DriveCThroughASymlinkStillHoldsTheCurrentFolder) {
  host_.MakeFolder("drive/Windows");
  ASSERT_EQ(symlink(host_.Path("drive").c_str(), host_.Path("link").c_str()), 0);
  // The current folder comes without links, as getcwd gives it, so it begins with drive while the
  // variable says link. Comparing the two as text would put the folder outside the drive and give
  // C:\; the link has to be resolved first.
  const DosFileSystem fs(From({"DOSDRIVE_C=" + host_.Path("link")}, host_.Path("drive/Windows")));
  EXPECT_EQ(fs.CurrentDirectory(), "C:\\WINDOWS");
}

TEST_F(DriveMapTest, WithoutDosDriveCTheHostFolderIsDriveC) {
  host_.Write("Win.Com", "x");
  const DosFileSystem fs(From({}, host_.path()));
  EXPECT_EQ(fs.CurrentDirectory(), "C:\\");
  EXPECT_EQ(fs.FindExisting("WIN.COM"), host_.Path("Win.Com"));
}

}  // namespace
}  // namespace kavrin
