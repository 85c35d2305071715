// Archives as Info-ZIP reads them, whatever surrounds them: padding after
// the end record, a stub in front of the first member (with offsets that
// count it or not), ZIP64 records. Each tool reads them; the comment update
// leaves a clean end. Python and Info-ZIP judge the results.

#include "archive/zip_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dos/file_error.h"
#include "testing/raw_zip.h"
#include "testing/tool_runs.h"

namespace kavrin {
namespace {

using testing::Python;
using testing::Shell;
using testing::Tool;

struct Shape {
  const char* name;
  const char* make;  // shell commands that turn RLE.ZIP into this shape
  int unzip_status;  // what unzip -t says of it: 1 is its warning about a stub
};
const Shape kShapes[] = {
    {"plain", "true", 0},
    {"Ctrl-Z padding", "printf '\\032\\032\\032\\032\\032\\032\\032' >> RLE.ZIP", 0},
    {"stub not counted", "(printf 'MZ stub of a self-extractor'; cat RLE.ZIP) > S && mv S RLE.ZIP",
     1},
    {"stub counted",
     "(printf 'MZ stub of a self-extractor'; cat RLE.ZIP) > S && mv S RLE.ZIP && zip -q -A RLE.ZIP",
     0},
    {"zip64", "rm RLE.ZIP && zip -q -fz RLE.ZIP A.RLE B.RLE && echo OLD.RLE | zip -q -z RLE.ZIP",
     0},
};

// Python's view: each member's name and size, then the comment; every
// member must be the file it was made from.
std::string PythonView(const TempFolder& folder) {
  const testing::Run run = Python(folder.path(), R"(
import zipfile
with zipfile.ZipFile('RLE.ZIP') as z:
    assert z.testzip() is None
    for i in z.infolist():
        assert z.read(i) == open(i.filename, 'rb').read()
        print(i.filename, i.file_size)
    print(z.comment.decode())
)");
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

TEST(ArchiveShapes, AreListedExtractedAndCommentedAsInfoZipReadsThem) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const TempFolder folder;
    folder.Write("A.RLE", std::string(20000, 'a'));
    folder.Write("B.RLE", "the second picture");
    ASSERT_EQ(Shell(folder.path(), "zip -q RLE.ZIP A.RLE B.RLE && echo OLD.RLE | zip -q -z RLE.ZIP && " +
                                       std::string(shape.make))
                  .status,
              0);
    ASSERT_EQ(Shell(folder.path(), "unzip -tq RLE.ZIP").status, shape.unzip_status);
    EXPECT_EQ(PythonView(folder), "A.RLE 20000\nB.RLE 18\nOLD.RLE\n");

    const testing::Run list = Tool(folder.path(), "pkunzip", {"-v", "RLE"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.substr(0, list.out.find("\r\n")), "Searching ZIP: RLE.ZIP - OLD.RLE");
    EXPECT_NE(list.out.find("2 files"), std::string::npos) << list.out;

    ASSERT_EQ(Shell(folder.path(), "mkdir OUT").status, 0);
    const testing::Run extract = Tool(folder.path() + "/OUT", "pkunzip", {"..\\RLE", "B.RLE"}, "",
                                      folder.path());
    ASSERT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(folder.Read("OUT/B.RLE"), "the second picture");

    const std::string before = folder.Read("RLE.ZIP");
    const testing::Run comment = Tool(folder.path(), "pkzip", {"-z", "RLE"}, "NEW.RLE\r\n");
    ASSERT_EQ(comment.status, 0) << comment.err;
    const std::string after = folder.Read("RLE.ZIP");
    EXPECT_EQ(after.substr(after.size() - 7 - 22, 4), std::string("PK\x05\x06", 4))
        << "the new comment ends the file";
    EXPECT_EQ(after.substr(after.size() - 7), "NEW.RLE");
    EXPECT_EQ(after.substr(0, after.size() - 29), before.substr(0, after.size() - 29));
    EXPECT_EQ(Shell(folder.path(), "unzip -tq RLE.ZIP").status, shape.unzip_status);
    const std::string view = PythonView(folder);
    EXPECT_EQ(view.substr(view.size() - 8), "NEW.RLE\n");
  }
}

// Whatever the damage, a reader neither crashes nor reads outside the file.
TEST(ArchiveShapes, EndRecordsThatLeadNowhereAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string end = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  for (const Case& c : {Case{"empty file", ""}, Case{"text", "not an archive at all"},
                        Case{"directory past the start",
                             std::string("PK\x05\x06\0\0\0\0\1\0\1\0\x2e\0\0\0\0\0\0\0\0\0", 22)},
                        Case{"record cut short", end.substr(0, 21)}}) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    folder.Write("RLE.ZIP", c.bytes);
    EXPECT_NE(Shell(folder.path(), "unzip -tq RLE.ZIP").status, 0);
    const testing::Run list = Tool(folder.path(), "pkunzip", {"-v", "RLE"});
    EXPECT_EQ(list.status, 1);
    EXPECT_NE(list.err.find("RLE.ZIP"), std::string::npos) << list.err;
  }
}

// Each member's general purpose flags (the early methods need them), found
// from the end record wherever the archive begins.
TEST(ArchiveShapes, GiveEachMembersFlags) {
  const std::string zip = testing::RawZip({testing::RawMember{"A.RLE", 6, 0x0006, "a", "?"},
                                           testing::RawMember{"B.RLE", 6, 0x0002, "b", "?"}});
  std::string commented = zip;
  commented[commented.size() - 2] = 5;  // comment length
  commented += "hello";
  std::string no_end = zip;
  no_end[no_end.size() - 22] = 'X';
  struct Case {
    const char* name;
    std::string archive;
    std::optional<std::pair<uint16_t, uint16_t>> flags;  // none: not an archive
  };
  const Case cases[] = {
      {"as made", zip, std::pair<uint16_t, uint16_t>{0x0006, 0x0002}},
      {"data in front", std::string(1000, 'x') + zip, std::pair<uint16_t, uint16_t>{0x0006, 0x0002}},
      {"after a comment", commented, std::pair<uint16_t, uint16_t>{0x0006, 0x0002}},
      {"no end record", no_end, std::nullopt},
      {"cut short", zip.substr(zip.size() - 30), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    folder.Write("RLE.ZIP", c.archive);
    const int fd = open(folder.Path("RLE.ZIP").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    try {
      const ZipReader reader(fd, "RLE.ZIP");
      ASSERT_TRUE(c.flags.has_value());
      ASSERT_EQ(reader.size(), 2u);
      EXPECT_EQ(reader.entry(0).flags, c.flags->first);
      EXPECT_EQ(reader.entry(1).flags, c.flags->second);
    } catch (const FileError& e) {
      EXPECT_FALSE(c.flags.has_value()) << e.what();
    }
    close(fd);
  }
}

// The end record is looked for in the last 8 KiB first and behind a longer
// comment in the whole stretch a comment can take; the directory may lie
// inside or before what was read. Python's zipfile makes each archive and
// says what it holds.
TEST(ArchiveShapes, FindTheEndRecordBehindACommentOfAnyLength) {
  const struct {
    int members;
    int comment;
  } cases[] = {{2, 0}, {2, 8170}, {2, 8171}, {2, 20000}, {2, 65535},
               {300, 0}, {300, 8171}, {300, 65535}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.members) + " members, comment of " + std::to_string(c.comment));
    const TempFolder folder;
    const testing::Run made = Python(folder.path(), R"(
import sys, zipfile
members, comment = )" + std::to_string(c.members) + ", " + std::to_string(c.comment) + R"(
with zipfile.ZipFile('RLE.ZIP', 'w') as z:
    for i in range(members):
        z.writestr('M%04d.RLE' % i, b'x' * i)
    z.comment = bytes(65 + i % 26 for i in range(comment))
with zipfile.ZipFile('RLE.ZIP') as z:
    names = z.namelist()
    print(len(names), names[0], names[-1], len(z.comment), z.comment[-3:].decode())
)");
    ASSERT_EQ(made.status, 0) << made.err;
    const int fd = open(folder.Path("RLE.ZIP").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const ZipReader reader(fd, "RLE.ZIP");
    const std::string& comment = reader.Comment();
    const std::string ours =
        std::to_string(reader.size()) + " " + reader.entry(0).name + " " +
        reader.entry(reader.size() - 1).name + " " + std::to_string(comment.size()) + " " +
        comment.substr(comment.size() >= 3 ? comment.size() - 3 : 0) + "\n";
    EXPECT_EQ(ours, made.out);
    EXPECT_EQ(reader.MemberBytes(reader.size() - 1, "last"),
              std::string(static_cast<size_t>(c.members - 1), 'x'));
    close(fd);
  }
}

// A walked directory reads as Python's zipfile reads it, as a held one
// does: a directory many times the piece read at once, an entry longer than
// a piece (a member comment of 65,535 bytes), entries asked for in archive
// order and out of it, across the places a pass may start from. Damage to
// an entry far past the first piece is refused as unzip refuses it.
TEST(ArchiveShapes, WalkedDirectoriesReadAsHeldOnes) {
  const TempFolder folder;
  const testing::Run made = Python(folder.path(), R"(
import zipfile
with zipfile.ZipFile('RLE.ZIP', 'w') as z:
    for i in range(700):
        info = zipfile.ZipInfo('M%04d-' % i + 'x' * 90 + '.RLE')
        if i == 300:
            info.comment = bytes(65 + k % 26 for k in range(65535))
        z.writestr(info, b'y' * (i % 50))
with zipfile.ZipFile('RLE.ZIP') as z:
    for i in z.infolist():
        print(i.filename, i.file_size, '%08x' % i.CRC, len(i.comment))
)");
  ASSERT_EQ(made.status, 0) << made.err;
  std::vector<std::string> python;
  for (size_t at = 0, nl; (nl = made.out.find('\n', at)) != std::string::npos; at = nl + 1) {
    python.push_back(made.out.substr(at, nl - at));
  }
  ASSERT_EQ(python.size(), 700u);
  const auto view = [](const ZipReader& reader, uint64_t i) {
    const CentralEntry e = reader.entry(i);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", e.crc);
    return e.name + " " + std::to_string(e.size) + " " + crc + " " + std::to_string(e.comment.size());
  };
  const std::string name_of_650 = python[650].substr(0, python[650].find(' '));
  for (const auto mode : {ZipReader::Directory::kHeld, ZipReader::Directory::kWalked}) {
    SCOPED_TRACE(mode == ZipReader::Directory::kHeld ? "held" : "walked");
    const ZipReader reader(folder.Path("RLE.ZIP"), "RLE.ZIP", mode);
    ASSERT_EQ(reader.size(), 700u);
    for (uint64_t i = 0; i < 700; ++i) EXPECT_EQ(view(reader, i), python[i]);
    for (uint64_t k = 0; k < 700; ++k) {
      const uint64_t i = k * 263 % 700;
      ASSERT_EQ(view(reader, i), python[i]) << "out of order";
    }
    const std::vector<FoundMember> found = reader.FindMembers(name_of_650);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].index, 650u);
    EXPECT_EQ(reader.MemberBytes(found[0].index, "M0650"), std::string(650 % 50, 'y'));
    const std::vector<MemberEntry> members = reader.Members();
    ASSERT_EQ(members.size(), 700u);
    EXPECT_EQ(members[699].name + " " + std::to_string(members[699].size),
              python[699].substr(0, python[699].find(' ', python[699].find(' ') + 1)));
  }

  std::string zip = folder.Read("RLE.ZIP");
  const size_t entry = zip.rfind(name_of_650) - kCentralHeaderSize;
  ASSERT_EQ(zip.substr(entry, 4), std::string("PK\x01\x02", 4));
  zip[entry + 3] = 'X';
  folder.Write("RLE.ZIP", zip);
  EXPECT_NE(Shell(folder.path(), "unzip -tq RLE.ZIP").status, 0);
  for (const auto mode : {ZipReader::Directory::kHeld, ZipReader::Directory::kWalked}) {
    EXPECT_THROW(ZipReader(folder.Path("RLE.ZIP"), "RLE.ZIP", mode), FileError);
  }
}

}  // namespace
}  // namespace kavrin
