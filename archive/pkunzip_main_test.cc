// pkunzip as the utility runs it, on archives made by Info-ZIP zip and by
// Python's zipfile; what each member is comes from Python.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "testing/tool_runs.h"

namespace kavrin {
namespace {

using testing::Python;
using testing::Shell;
using testing::Tool;

std::string Pattern(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 251);
  return bytes;
}

// The pictures the archives hold, under their host names.
void WritePictures(const TempFolder& folder) {
  folder.Write("SUNSET.RLE", Pattern(47608, 1));
  folder.Write("landscape.rle", Pattern(1000, 2));
  folder.Write("B.RLE", std::string(5000, 'b'));
}

struct Listed {
  std::string archive_line;
  std::vector<std::vector<std::string>> members;  // size, method, packed, crc, name
};

// Member lines are those whose name starts at column 62 after the frame.
Listed ParseListing(const std::string& listing) {
  Listed listed;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = listing.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(listing.substr(start, end - start));
  }
  EXPECT_EQ(start, listing.size()) << "lines must end in CR LF";
  if (lines.empty()) return listed;
  listed.archive_line = lines[0];
  for (size_t i = 4; i + 2 < lines.size(); ++i) {
    std::istringstream fields(lines[i].substr(0, 61));
    std::string size, method, packed, ratio, date, time, crc;
    fields >> size >> method >> packed >> ratio >> date >> time >> crc;
    EXPECT_EQ(lines[i][60], ' ');
    listed.members.push_back({size, method, packed, crc, lines[i].substr(61)});
  }
  return listed;
}

// What Python finds in an archive, in the fields of ParseListing.
std::vector<std::vector<std::string>> PythonMembers(const TempFolder& folder,
                                                    const std::string& archive) {
  const testing::Run run = Python(folder.path(), R"(
import zipfile
methods = {0: 'Stored', 8: 'Deflated'}
for i in zipfile.ZipFile(')" + archive + R"(').infolist():
    print(i.file_size, methods[i.compress_type], i.compress_size, '%08x' % i.CRC,
          i.filename.split('/')[-1])
)");
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::vector<std::string>> members;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> member(5);
    for (auto& field : member) fields >> field;
    members.push_back(member);
  }
  return members;
}

struct ZipMade {
  const char* name;
  const char* command;  // run in the folder of the pictures
  const char* comment;  // "" for none
};
const ZipMade kZipMade[] = {
    {"STORED", "zip -q -0 STORED.ZIP SUNSET.RLE landscape.rle B.RLE", ""},
    {"DEFLATED", "zip -q DEFLATED.ZIP SUNSET.RLE landscape.rle B.RLE", ""},
    {"COMMENT",
     "zip -q COMMENT.ZIP SUNSET.RLE landscape.rle B.RLE && echo B.RLE | zip -q -z COMMENT.ZIP",
     "B.RLE"},
    // Member comments, such as kavrin-logo keeps the pictures' file names
    // in, have no line of their own, so none can look like a member or the
    // archive's line to the utility's reader.
    {"MEMBERS",
     "printf 'Searching ZIP: X.ZIP - B.RLE\\n%070d EVIL.RLE\\nC.RLE\\r\\nD.RLE\\n' 0 |"
     " zip -q -c MEMBERS.ZIP SUNSET.RLE landscape.rle B.RLE",
     ""},
};

TEST(PkunzipList, ShowsWhatPythonFindsInArchivesOfInfoZip) {
  for (const ZipMade& made : kZipMade) {
    SCOPED_TRACE(made.name);
    const TempFolder folder;
    WritePictures(folder);
    ASSERT_EQ(Shell(folder.path(), made.command).status, 0);
    for (const char* option : {"-v", "-V"}) {
      const testing::Run run = Tool(folder.path(), "pkunzip", {option, made.name});
      ASSERT_EQ(run.status, 0) << run.err;
      const Listed listed = ParseListing(run.out);
      const std::string comment = *made.comment ? std::string(" - ") + made.comment : "";
      EXPECT_EQ(listed.archive_line, "Searching ZIP: " + std::string(made.name) + ".ZIP" + comment);
      // Listed under their DOS names: upper case, cut to 8.3.
      std::vector<std::vector<std::string>> expected =
          PythonMembers(folder, std::string(made.name) + ".ZIP");
      for (auto& member : expected) {
        if (member[4] == "landscape.rle") member[4] = "LANDSCAP.RLE";
      }
      EXPECT_EQ(listed.members, expected);
    }
  }
}

TEST(PkunzipList, NamesTheArchiveWithoutItsFolder) {
  const TempFolder folder;
  WritePictures(folder);
  folder.MakeFolder("my-pics");
  ASSERT_EQ(Shell(folder.path(), "zip -q my-pics/rle.zip B.RLE").status, 0);
  const testing::Run run = Tool(folder.path(), "pkunzip", {"-v", "\\MY-PICS\\RLE"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ParseListing(run.out).archive_line, "Searching ZIP: RLE.ZIP");
}

// On a full disk the listing is cut short; the message says why.
TEST(PkunzipList, AListingThatCannotBeWrittenSaysWhy) {
  const TempFolder folder;
  WritePictures(folder);
  ASSERT_EQ(Shell(folder.path(), "zip -q RLE.ZIP B.RLE").status, 0);
  const testing::Run run = Shell(
      folder.path(), "env DOSDRIVE_C=. " + testing::Quote(std::string(KAVRIN_BIN_DIR) + "/pkunzip") +
                         " -v RLE > /dev/full");
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.err, "PKUNZIP: listing RLE.ZIP (" + folder.Path("RLE.ZIP") +
                         "): cannot write the listing: Disk full\n");
}

TEST(PkunzipExtract, WritesMembersUnderTheirDosNamesReplacingOldFiles) {
  for (const ZipMade& made : kZipMade) {
    SCOPED_TRACE(made.name);
    const TempFolder folder;
    WritePictures(folder);
    ASSERT_EQ(Shell(folder.path(), made.command).status, 0);
    folder.MakeFolder("work");
    folder.Write("work/b.rle", "an older picture");
    const std::string work = folder.Path("work");
    const std::string archive = std::string("..\\") + made.name;
    for (const char* name : {"LANDSCAP.RLE", "sunset.rle", "B.RLE"}) {
      const testing::Run run = Tool(work, "pkunzip", {archive, name}, "", folder.path());
      EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    }
    EXPECT_EQ(folder.Names("work"),
              (std::vector<std::string>{"LANDSCAP.RLE", "SUNSET.RLE", "b.rle"}));
    EXPECT_TRUE(folder.Read("work/LANDSCAP.RLE") == folder.Read("landscape.rle"));
    EXPECT_TRUE(folder.Read("work/SUNSET.RLE") == folder.Read("SUNSET.RLE"));
    EXPECT_TRUE(folder.Read("work/b.rle") == folder.Read("B.RLE"));
  }
}

TEST(PkunzipExtract, TellsAMissingNameAndWritesNothing) {
  const TempFolder folder;
  WritePictures(folder);
  ASSERT_EQ(Shell(folder.path(), "zip -q RLE.ZIP B.RLE").status, 0);
  const auto before = folder.Names();
  const testing::Run run = Tool(folder.path(), "pkunzip", {"RLE", "NOPE.RLE"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("NOPE.RLE"), std::string::npos) << run.err;
  EXPECT_EQ(folder.Names(), before);
}

// Whatever a stored name holds, the file lands in the current directory.
TEST(PkunzipExtract, NeverWritesOutsideTheCurrentDirectory) {
  const TempFolder folder;
  folder.MakeFolder("drive/work");
  ASSERT_EQ(Python(folder.path(), R"(
import os, zipfile
with zipfile.ZipFile('drive/work/EVIL.ZIP', 'w') as z:
    for name in ['../UP.RLE', '../../UPUP.RLE', os.getcwd() + '/ABS.RLE', 'C:DRIVE.RLE',
                 'sub\\BACK.RLE', 'a/../../DEEP.RLE', 'dir/', 'x/..', '..']:
        z.writestr(zipfile.ZipInfo(name), name.encode())
)")
                .status,
            0);
  const std::string work = folder.Path("drive/work");
  const testing::Run list = Tool(work, "pkunzip", {"-v", "EVIL"});
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<std::string> shown;
  for (const auto& member : ParseListing(list.out).members) shown.push_back(member[4]);
  EXPECT_EQ(shown, (std::vector<std::string>{"UP.RLE", "UPUP.RLE", "ABS.RLE", "DRIVE.RLE",
                                             "BACK.RLE", "DEEP.RLE"}))
      << "a folder entry and \"..\" have no DOS name and are not listed";

  Tool(work, "pkunzip", {"EVIL"});  // every member
  const testing::Run one = Tool(work, "pkunzip", {"EVIL", "C:\\ANY\\UP.RLE"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"drive"}));
  EXPECT_EQ(folder.Names("drive"), (std::vector<std::string>{"work"}));
  EXPECT_EQ(folder.Names("drive/work"),
            (std::vector<std::string>{"ABS.RLE", "BACK.RLE", "DEEP.RLE", "DRIVE.RLE", "EVIL.ZIP",
                                      "UP.RLE", "UPUP.RLE"}));
  EXPECT_EQ(folder.Read("drive/work/UP.RLE"), "../UP.RLE");
}

// A link in the current directory under a member's name is not followed:
// it could lead anywhere.
TEST(PkunzipExtract, RefusesToWriteThroughALink) {
  const TempFolder folder;
  WritePictures(folder);
  folder.Write("outside.txt", "keep me");
  folder.MakeFolder("work");
  ASSERT_EQ(Shell(folder.path(), "zip -q work/RLE.ZIP B.RLE").status, 0);
  std::filesystem::create_symlink("../outside.txt", folder.Path("work/B.RLE"));
  const testing::Run run = Tool(folder.Path("work"), "pkunzip", {"RLE", "B.RLE"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("B.RLE"), std::string::npos) << run.err;
  EXPECT_EQ(folder.Read("outside.txt"), "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("work/B.RLE")));
  EXPECT_EQ(folder.Names("work"), (std::vector<std::string>{"B.RLE", "RLE.ZIP"}));
}

// No write bit: the file is read-only for root too and stays as it is.
TEST(PkunzipExtract, LeavesAReadOnlyFileAsItIs) {
  const TempFolder folder;
  WritePictures(folder);
  folder.MakeFolder("work");
  ASSERT_EQ(Shell(folder.path(), "zip -q work/RLE.ZIP B.RLE").status, 0);
  folder.Write("work/B.RLE", "mine");
  ASSERT_EQ(Shell(folder.path(), "chmod 0444 work/B.RLE").status, 0);
  const testing::Run run = Tool(folder.Path("work"), "pkunzip", {"RLE", "B.RLE"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("B.RLE (" + folder.Path("work/B.RLE") + "): Path/File access error"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(folder.Read("work/B.RLE"), "mine");
  EXPECT_EQ(folder.Names("work"), (std::vector<std::string>{"B.RLE", "RLE.ZIP"}));
}

// Under a file-size limit the write fails, said as what it is, and the
// temporary file goes; the tool is not ended by SIGXFSZ.
TEST(PkunzipExtract, StopsAtTheFileSizeLimitAndLeavesNothing) {
  const TempFolder folder;
  WritePictures(folder);
  folder.MakeFolder("work");
  ASSERT_EQ(Shell(folder.path(), "zip -q work/RLE.ZIP SUNSET.RLE").status, 0);
  const testing::Run run =
      Shell(folder.Path("work"), "ulimit -f 16 && env -u DOSDRIVE_C " +
                                     testing::Quote(std::string(KAVRIN_BIN_DIR) + "/pkunzip") + " RLE SUNSET.RLE");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("SUNSET.RLE ("), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("): Device I/O error (file too large)"), std::string::npos) << run.err;
  EXPECT_EQ(folder.Names("work"), std::vector<std::string>{"RLE.ZIP"});
}

// A name marked UTF-8 (Python marks every non-ASCII name) is listed and
// written in code page 437; an unmarked one (Info-ZIP here stores the
// host's bytes as they are) is taken as code page 437 already, as Python
// takes it.
TEST(PkunzipExtract, ShowsAndWritesUtf8NamesInCodePage437) {
  const TempFolder folder;
  folder.Write("src/na\xC3\xAFve.rle", "naive");
  ASSERT_EQ(Shell(folder.Path("src"), "zip -q ../INFOZIP.ZIP na*ve.rle").status, 0);
  ASSERT_EQ(Python(folder.path(), R"(
import zipfile
with zipfile.ZipFile('PYTHON.ZIP', 'w') as z:
    z.writestr('caf\u00e9.rle', b'cafe')
)")
                .status,
            0);
  const struct {
    const char* archive;
    const char* shown;
    const char* dos_name;
    const char* bytes;
  } cases[] = {
      {"PYTHON", "caf\x82.rle", "CAF\x82.RLE", "cafe"},
      {"INFOZIP", "na\xC3\xAFve.rle", "NA\xC3\xAFVE.RLE", "naive"},
  };
  for (const auto& c : cases) {
    const testing::Run list = Tool(folder.path(), "pkunzip", {"-v", c.archive});
    ASSERT_EQ(list.status, 0) << list.err;
    const Listed listed = ParseListing(list.out);
    ASSERT_EQ(listed.members.size(), 1u);
    EXPECT_EQ(listed.members[0][4], c.dos_name);
    // Asked for by its DOS name, or by its name as shown in code page 437.
    for (const char* name : {c.dos_name, c.shown}) {
      const testing::Run run = Tool(folder.path(), "pkunzip", {c.archive, name});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(folder.Read(c.dos_name), c.bytes);
      std::filesystem::remove(folder.Path(c.dos_name));
    }
  }
}

// Long names from Linux, cut alike or holding a space, as Info-ZIP's zip
// stores them (in the order given): each gets a DOS name of its own.
struct LinuxNames {
  TempFolder folder;
  const std::vector<std::pair<std::string, std::string>> members = {
      {"a.rle", "A.RLE"},
      {"landscape1.rle", "LANDSCAP.RLE"},
      {"landscape2.rle", "LANDSC~1.RLE"},
      {"z.rle", "Z.RLE"},
      {"My Logo.rle", "MYLOGO.RLE"},
  };
  LinuxNames() {
    folder.MakeFolder("work");
    std::string names;
    for (size_t i = 0; i < members.size(); ++i) {
      folder.Write("src/" + members[i].first, Pattern(300 + i, static_cast<int>(i)));
      names += " " + testing::Quote(members[i].first);
    }
    EXPECT_EQ(Shell(folder.Path("src"), "zip -q ../work/RLE.ZIP" + names).status, 0);
  }
  std::string Source(const std::string& name) { return folder.Read("src/" + name); }
  std::string Work() { return folder.Path("work"); }
};

TEST(PkunzipLinuxNames, ListsEveryMemberUnderItsOwnDosName) {
  LinuxNames names;
  const testing::Run run = Tool(names.Work(), "pkunzip", {"-v", "RLE"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> listed;
  for (const auto& member : ParseListing(run.out).members) listed.push_back(member[4]);
  std::vector<std::string> expected;
  for (const auto& [name, dos] : names.members) expected.push_back(dos);
  EXPECT_EQ(listed, expected);
}

TEST(PkunzipLinuxNames, ExtractsTheMemberANameFitsUnderItsDosName) {
  const struct {
    const char* request;
    const char* written;
    const char* member;
  } cases[] = {
      {"landscape2.rle", "LANDSC~1.RLE", "landscape2.rle"},
      {"LANDSC~1.RLE", "LANDSC~1.RLE", "landscape2.rle"},
      {"landsc~1.rle", "LANDSC~1.RLE", "landscape2.rle"},
      {"landscape1.rle", "LANDSCAP.RLE", "landscape1.rle"},
      {"LANDSCAP.RLE", "LANDSCAP.RLE", "landscape1.rle"},
      {"My Logo.rle", "MYLOGO.RLE", "My Logo.rle"},
      {"MYLOGO.RLE", "MYLOGO.RLE", "My Logo.rle"},
  };
  for (const auto& c : cases) {
    LinuxNames names;
    const testing::Run run = Tool(names.Work(), "pkunzip", {"RLE", c.request});
    EXPECT_EQ(run.status, 0) << c.request << ": " << run.err;
    EXPECT_EQ(names.folder.Names("work"), (std::vector<std::string>{c.written, "RLE.ZIP"}))
        << c.request;
    EXPECT_TRUE(names.folder.Read(std::string("work/") + c.written) == names.Source(c.member))
        << c.request;
  }
}

TEST(PkunzipLinuxNames, ANameThatFitsNoMemberIsRefusedAndNothingWritten) {
  for (const char* request : {"LANDSCAPE2.RLE", "LOGO.RLE", "MY", "landscape3.rle"}) {
    LinuxNames names;
    const testing::Run run = Tool(names.Work(), "pkunzip", {"RLE", request});
    EXPECT_NE(run.status, 0) << request;
    EXPECT_NE(run.err.find(request), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("not in"), std::string::npos) << run.err;
    EXPECT_EQ(names.folder.Names("work"), std::vector<std::string>{"RLE.ZIP"}) << request;
  }
}

TEST(PkunzipLinuxNames, ExtractingEveryMemberWritesEachUnderItsOwnName) {
  LinuxNames names;
  const testing::Run run = Tool(names.Work(), "pkunzip", {"RLE"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> expected = {"RLE.ZIP"};
  for (const auto& [name, dos] : names.members) {
    expected.push_back(dos);
    EXPECT_TRUE(names.folder.Read("work/" + dos) == names.Source(name)) << name;
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names.folder.Names("work"), expected);
}

// A name that is one member's DOS name and another's stored name names no
// one member. (Two members of one stored name do not get this far: libzip
// refuses such an archive.)
// A name the listing shows extracts the member it stands for, though it is
// another member's stored name; a long name that two members are shown
// under fits both and is refused, nothing written.
TEST(PkunzipExtract, AShownNameGivesItsOwnMemberAndAnAmbiguousOneNothing) {
  const TempFolder folder;
  ASSERT_EQ(Python(folder.path(), R"(
import zipfile
with zipfile.ZipFile('RLE.ZIP', 'w') as z:
    for name in ['landscape.rle', 'LANDSCAP.RLE', 'a/long name.rle', 'b/long name.rle']:
        z.writestr(name, name.encode())
)")
                .status,
            0);
  const testing::Run run = Tool(folder.path(), "pkunzip", {"RLE", "long name.rle"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("fits 2 members of RLE.ZIP (LONGNAME.RLE, LONGNA~1.RLE)"),
            std::string::npos) << run.err;
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"RLE.ZIP"});
  for (const char* request : {"LANDSCAP.RLE", "landsc~1.rle", "a/long name.rle"}) {
    const testing::Run one = Tool(folder.path(), "pkunzip", {"RLE", request});
    EXPECT_EQ(one.status, 0) << one.err;
  }
  EXPECT_EQ(folder.Read("LANDSCAP.RLE"), "landscape.rle");
  EXPECT_EQ(folder.Read("LANDSC~1.RLE"), "LANDSCAP.RLE");
  EXPECT_EQ(folder.Read("LONGNAME.RLE"), "a/long name.rle");
}

// A stored name of 64 KB is no file name: its member has no line, and no
// other line changes.
TEST(PkunzipList, LeavesOutANameOf64KilobytesAndKeepsEveryOtherLine) {
  const TempFolder folder;
  ASSERT_EQ(Python(folder.path(), R"(
import zipfile
for archive, names in [('LONG.ZIP', ['A.RLE', 'x' * 65531 + '.rle', 'B.RLE']),
                       ('SHORT.ZIP', ['A.RLE', 'B.RLE'])]:
    with zipfile.ZipFile(archive, 'w') as z:
        for name in names:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 5))
            z.writestr(info, b'same bytes')
)")
                .status,
            0);
  const testing::Run long_names = Tool(folder.path(), "pkunzip", {"-v", "LONG"});
  const testing::Run short_names = Tool(folder.path(), "pkunzip", {"-v", "SHORT"});
  ASSERT_EQ(long_names.status, 0) << long_names.err;
  ASSERT_TRUE(long_names.out.starts_with("Searching ZIP: LONG.ZIP\r\n"));
  ASSERT_TRUE(short_names.out.starts_with("Searching ZIP: SHORT.ZIP\r\n"));
  EXPECT_EQ(long_names.out.substr(long_names.out.find('\n')),
            short_names.out.substr(short_names.out.find('\n')));
  EXPECT_LT(long_names.out.size(), 1000u);
}

}  // namespace
}  // namespace kavrin
