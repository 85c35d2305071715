// Damaged archives: small fixtures made by patching bytes of one base
// archive, and members in the early DOS methods whose data is damaged.
// Neither tool may crash, leave a partial file or change the archive;
// pkzip -z refuses every archive whose end record or directory is damaged.
// It reads nothing else, so a member's damage, in its local header too, is
// that member's: extracting it fails, the comment still goes in.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "testing/legacy_encoders.h"
#include "testing/raw_zip.h"
#include "testing/tool_runs.h"

namespace kavrin {
namespace {

using testing::Shell;
using testing::Tool;

// Offsets of the structures of the base archive's first member (B.RLE).
struct Layout {
  size_t local = 0;    // its local header
  size_t central = 0;  // its central directory entry
  size_t end = 0;      // the end record
};

Layout LayoutOf(const std::string& zip) {
  Layout at;
  at.local = zip.find("PK\x03\x04");
  at.central = zip.find("PK\x01\x02");
  at.end = zip.rfind(std::string("PK\x05\x06", 4));
  return at;
}

void Put16(std::string& zip, size_t at, uint16_t value) {
  zip[at] = static_cast<char>(value & 0xFF);
  zip[at + 1] = static_cast<char>(value >> 8);
}

// Header fields, offsets from the start of each header.
constexpr size_t kLocalFlags = 6, kLocalMethod = 8, kLocalCrc = 14, kLocalNameLength = 26,
                 kLocalExtraLength = 28;
constexpr size_t kCentralFlags = 8, kCentralMethod = 10, kCentralCrc = 16, kCentralSize = 24,
                 kCentralNameLength = 28, kCentralExtraLength = 30, kCentralFixed = 46;

// Where the first block of the extra field of the central entry at `at`
// starts: its id, then its length.
size_t FirstExtraBlock(const std::string& zip, size_t at) {
  EXPECT_GE(static_cast<unsigned char>(zip[at + kCentralExtraLength]), 4) << "zip wrote no extra";
  return at + kCentralFixed + static_cast<unsigned char>(zip[at + kCentralNameLength]);
}
constexpr size_t kEndDirectoryOffset = 16;

struct Damage {
  const char* name;
  std::function<void(std::string&, const Layout&)> patch;  // null: the archive as made
  bool comment_refused;                                    // does pkzip -z refuse it?
  // Instead of a patch: B.RLE in one of the early DOS methods, its data
  // damaged.
  std::function<testing::RawMember()> early = nullptr;
  const char* reason = nullptr;  // why pkunzip refuses B.RLE, when the case says
};

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * i + i / 7) % 253);
  return bytes;
}

// B.RLE in method, cut to the first half of the data that encode gives.
std::function<testing::RawMember()> Truncated(
    uint16_t method, uint16_t flags, std::function<std::string(const std::string&)> encode) {
  return [=] {
    std::string data = encode(Pattern(20000));
    data.resize(data.size() / 2);
    return testing::RawMember{"B.RLE", method, flags, Pattern(20000), data};
  };
}

// B.RLE in method, whose data the bits that write puts down.
std::function<testing::RawMember()> Early(uint16_t method, std::string content,
                                          std::function<void(testing::BitWriter&)> write) {
  return [=] {
    testing::BitWriter w;
    write(w);
    return testing::RawMember{"B.RLE", method, 0, content, w.Finish()};
  };
}

// A tree of an imploded member whose 64 values all have 6 bits: its
// description, four runs of 16, and the code of a value, which is 63 less
// the value, first bit highest.
void PutFlatTree(testing::BitWriter& w) {
  w.Put(3, 8);
  for (int i = 0; i < 4; ++i) w.Put(0xF5, 8);
}
void PutFlatCode(testing::BitWriter& w, int value) {
  for (int bit = 5; bit >= 0; --bit) w.Put((63 - value) >> bit & 1, 1);
}

const Damage kDamages[] = {
    {"truncated", [](std::string& z, const Layout&) { z.resize(z.size() / 2); }, true},
    {"bad end record", [](std::string& z, const Layout& at) { z[at.end + 1] = 'X'; }, true},
    {"directory offset off by one",
     [](std::string& z, const Layout& at) { z[at.end + kEndDirectoryOffset] += 1; }, true},
    {"an extra block past the end of its field",
     [](std::string& z, const Layout& at) { Put16(z, FirstExtraBlock(z, at.central) + 2, 0xFFFF); },
     true},
    {"a ZIP64 block too short for the size it stands for",
     [](std::string& z, const Layout& at) {
       Put16(z, FirstExtraBlock(z, at.central), 0x0001);
       for (size_t i = 0; i < 4; ++i) z[at.central + kCentralSize + i] = '\xFF';
     },
     true},
    {"bad CRC",
     [](std::string& z, const Layout& at) {
       z[at.local + kLocalCrc] ^= 0x55;
       z[at.central + kCentralCrc] ^= 0x55;
     },
     false},
    {"damaged data",
     [](std::string& z, const Layout& at) {
       const size_t data = at.local + 30 +
                           static_cast<unsigned char>(z[at.local + kLocalNameLength]) +
                           static_cast<unsigned char>(z[at.local + kLocalExtraLength]);
       for (size_t i = data; i < data + 4; ++i) z[i] = static_cast<char>(~z[i]);
     },
     false},
    {"bad local header", [](std::string& z, const Layout& at) { z[at.local + 2] = 'X'; }, false},
    {"local header disagrees",
     [](std::string& z, const Layout& at) { Put16(z, at.local + kLocalMethod, 0); }, false},
    {"encrypted flag",
     [](std::string& z, const Layout& at) {
       z[at.local + kLocalFlags] |= 1;
       z[at.central + kCentralFlags] |= 1;
     },
     false, nullptr, "encrypted members are not supported"},
    {"encrypted by zip -P", nullptr, false, nullptr, "encrypted members are not supported"},
    {"unsupported method",
     [](std::string& z, const Layout& at) {
       Put16(z, at.local + kLocalMethod, 7);
       Put16(z, at.central + kCentralMethod, 7);
     },
     false},
    {"Shrink: truncated", nullptr, false,
     Truncated(1, 0, [](const std::string& d) { return testing::Shrink(d, {true}); }),
     "ends too soon"},
    {"Shrink: a code before it is defined", nullptr, false,
     Early(1, Pattern(20000), [](testing::BitWriter& w) { w.Put('A', 9), w.Put(400, 9); }),
     "before it is defined"},
    {"Shrink: an unknown control code", nullptr, false,
     Early(1, Pattern(20000),
           [](testing::BitWriter& w) { w.Put('A', 9), w.Put(256, 9), w.Put(3, 9); }),
     "control code"},
    {"Reduce: truncated", nullptr, false,
     Truncated(3, 0, [](const std::string& d) { return testing::Reduce(d, 2); }),
     "ends too soon"},
    {"Reduce: a follower set of more than 32", nullptr, false,
     Early(2, Pattern(20000), [](testing::BitWriter& w) { w.Put(63, 6), w.Put(0, 32); }),
     "too large"},
    {"Reduce: an index past its follower set", nullptr, false,
     Early(2, Pattern(20000),
           [](testing::BitWriter& w) {
             for (int j = 255; j > 0; --j) w.Put(0, 6);
             w.Put(3, 6), w.Put('a', 8), w.Put('b', 8), w.Put('c', 8);  // the set of 0
             w.Put(0, 1), w.Put(3, 2);
           }),
     "past its set"},
    {"Reduce: a copy past the member's size", nullptr, false,
     Early(2, "abc",
           [](testing::BitWriter& w) {
             for (int j = 255; j >= 0; --j) w.Put(0, 6);
             for (int c : {0x61, 0x90, 0x01, 0x00}) w.Put(c, 8);  // 'a', then 4 from 1 back
           }),
     "past the member's size"},
    {"Implode: truncated", nullptr, false,
     Truncated(6, testing::ImplodeFlags({true, true}),
               [](const std::string& d) { return testing::Implode(d, {true, true}); }),
     "ends too soon"},
    {"Implode: a tree of too few values", nullptr, false,
     Early(6, Pattern(20000), [](testing::BitWriter& w) { w.Put(0, 8), w.Put(0xF3, 8); }),
     "too few values"},
    {"Implode: a tree of too many short codes", nullptr, false,
     Early(6, Pattern(20000),
           [](testing::BitWriter& w) {
             w.Put(3, 8);
             for (int i = 0; i < 4; ++i) w.Put(0xF0, 8);  // 64 codes of 1 bit
           }),
     "too many short codes"},
    {"Implode: a code past the end of its tree", nullptr, false,
     Early(6, Pattern(20000),
           [](testing::BitWriter& w) {
             w.Put(3, 8);
             for (int i = 0; i < 4; ++i) w.Put(0xF6, 8);  // 64 lengths of 7 bits fill half
             PutFlatTree(w);
             w.Put(0, 1), w.Put(0, 6), PutFlatCode(w, 0), w.Put(1, 1);
           }),
     "not in its tree"},
    {"Implode: a copy past the member's size", nullptr, false,
     Early(6, "abc",
           [](testing::BitWriter& w) {
             PutFlatTree(w), PutFlatTree(w);
             w.Put(1, 1), w.Put('a', 8);
             w.Put(0, 1), w.Put(0, 6), PutFlatCode(w, 0), PutFlatCode(w, 63), w.Put(255, 8);
           }),
     "past the member's size"},
    {"Implode: encrypted", nullptr, false,
     [] {
       const testing::ImplodeOptions options{true, true};
       const auto flags = static_cast<uint16_t>(testing::ImplodeFlags(options) | 1);
       return testing::RawMember{"B.RLE", 6, flags, Pattern(20000),
                                 testing::Implode(Pattern(20000), options)};
     },
     "encrypted members are not supported"},
    // Before the start the output reads as zeros, so this copy gives two
    // zeros where the member had "AB".
    {"Implode: a copy from before the start", nullptr, false,
     Early(6, "AB",
           [](testing::BitWriter& w) {
             PutFlatTree(w), PutFlatTree(w);
             w.Put(0, 1), w.Put(63, 6), PutFlatCode(w, 63), PutFlatCode(w, 0);
           }),
     "CRC error"},
};

// The base archive: B.RLE deflated first, then A.RLE stored.
std::string MakeArchive(const Damage& damage) {
  if (damage.early) {
    const std::string stored = "a stored picture";
    return testing::RawZip({damage.early(), {"A.RLE", 0, 0, stored, stored}});
  }
  const TempFolder source;
  source.Write("B.RLE", Pattern(20000));
  source.Write("A.RLE", "a stored picture");
  const std::string options = damage.patch ? "" : "-P secret ";
  EXPECT_EQ(
      Shell(source.path(), "zip -q " + options + "RLE.ZIP B.RLE && zip -q -0 RLE.ZIP A.RLE").status,
      0);
  std::string zip = source.Read("RLE.ZIP");
  if (damage.patch) damage.patch(zip, LayoutOf(zip));
  return zip;
}

bool Exited(const testing::Run& run) { return run.status >= 0 && run.status <= 2; }

TEST(DamagedArchive, NoToolCrashesWritesAPartialFileOrChangesTheArchive) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    const TempFolder folder;
    const std::string zip = MakeArchive(damage);
    folder.Write("RLE.ZIP", zip);

    const testing::Run list = Tool(folder.path(), "pkunzip", {"-v", "RLE"});
    EXPECT_TRUE(Exited(list)) << list.status;

    const testing::Run extract = Tool(folder.path(), "pkunzip", {"RLE", "B.RLE"});
    EXPECT_TRUE(Exited(extract)) << extract.status;
    EXPECT_NE(extract.status, 0);
    EXPECT_TRUE(extract.err.find("B.RLE") != std::string::npos ||
                extract.err.find("RLE.ZIP") != std::string::npos)
        << extract.err;
    if (damage.reason) {
      EXPECT_NE(extract.err.find(std::string("B.RLE: ")), std::string::npos) << extract.err;
      EXPECT_NE(extract.err.find(damage.reason), std::string::npos) << extract.err;
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"RLE.ZIP"});
    EXPECT_TRUE(folder.Read("RLE.ZIP") == zip);

    const testing::Run comment = Tool(folder.path(), "pkzip", {"-z", "RLE"}, "C.RLE\r\n");
    EXPECT_TRUE(Exited(comment)) << comment.status;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"RLE.ZIP"});
    if (damage.comment_refused) {
      EXPECT_NE(comment.status, 0);
      EXPECT_NE(comment.err.find("RLE.ZIP"), std::string::npos) << comment.err;
      EXPECT_TRUE(folder.Read("RLE.ZIP") == zip);
    } else {  // the members' damage is theirs; the comment still goes in
      EXPECT_EQ(comment.status, 0) << comment.err;
      const std::string after = folder.Read("RLE.ZIP");
      EXPECT_TRUE(after.compare(0, zip.size() - 22, zip, 0, zip.size() - 22) == 0);
      EXPECT_EQ(after.substr(after.size() - 5), "C.RLE");
    }
  }
}

// Deflated members damaged in the ways decoding one whole can meet, made
// by Python at a size decoded whole (20,000 bytes) and at one just above
// where that stops (65,537 bytes), which is streamed. Both sizes fare the
// same, and as the peer named says: Python's zipfile, or unzip -t.
constexpr char kDeflatedDamage[] = R"(
import io, os, struct, zipfile, zlib
def pattern(n): return bytes((i * i + i // 7) % 253 for i in range(n))
def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()
def archive(stored, crc, size):
    n = b'B.RLE'
    fields = (0, 8, 0, 0x21, crc, len(stored), size, len(n), 0)
    local = struct.pack('<IH' + 'HHHHIIIHH', 0x04034b50, 20, *fields) + n
    central = struct.pack('<IHH' + 'HHHHIIIHH' + 'HHHII', 0x02014b50, 20, 20, *fields,
                          0, 0, 0, 0, 0) + n
    end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central),
                      len(local) + len(stored), 0)
    return local + stored + central + end
for size in (20000, 65537):
    data = pattern(size)
    stream, crc = deflate(data), zlib.crc32(data)
    bad_block = bytes([stream[0] | 0x06]) + stream[1:]
    for name, member in {
            'good': (stream, crc, size),
            'truncated': (stream[:len(stream) // 2], crc, size),
            'bad block': (bad_block, crc, size),
            'recorded size larger': (stream, crc, size + 1),
            'recorded size smaller': (stream, crc, size - 1),
            'wrong CRC': (stream, crc ^ 1, size),
            'bytes after the stream': (stream + b'junk', crc, size)}.items():
        folder = f'{name}-{size}'
        os.mkdir(folder)
        zip = archive(*member)
        open(f'{folder}/RLE.ZIP', 'wb').write(zip)
        try:
            data = zipfile.ZipFile(io.BytesIO(zip)).read('B.RLE')
            open(f'{folder}/PYTHON', 'wb').write(data)
        except zlib.error as e:
            open(f'{folder}/REFUSED', 'w').write(str(e).split(': ')[-1])
        except Exception:
            open(f'{folder}/REFUSED', 'w').write('')
)";

TEST(DamagedArchive, ADeflatedMemberFaresAlikeDecodedWholeOrStreamed) {
  struct Case {
    const char* name;
    const char* peer;  // "python", "unzip", or nullptr
  };
  // Both peers take the data of a member shorter than recorded; pkunzip
  // has always refused it.
  const Case cases[] = {{"good", "python"},
                        {"truncated", "python"},
                        {"bad block", "python"},
                        {"recorded size larger", nullptr},
                        {"recorded size smaller", "python"},
                        {"wrong CRC", "unzip"},
                        {"bytes after the stream", "unzip"}};
  const TempFolder made;
  ASSERT_EQ(testing::Python(made.path(), kDeflatedDamage).status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<testing::Run> whole;
    for (const char* size : {"20000", "65537"}) {
      SCOPED_TRACE(size);
      const std::string fixture = std::string(c.name) + "-" + size;
      const bool python_took = std::filesystem::exists(made.Path(fixture + "/PYTHON"));
      const bool unzip_took = Shell(made.Path(fixture), "unzip -tq RLE.ZIP").status == 0;
      const TempFolder folder;
      folder.Write("RLE.ZIP", made.Read(fixture + "/RLE.ZIP"));
      const testing::Run run = Tool(folder.path(), "pkunzip", {"RLE", "B.RLE"});
      if (c.peer) {
        EXPECT_EQ(run.status == 0, std::string(c.peer) == "python" ? python_took : unzip_took)
            << run.err;
      }
      if (run.status == 0) {
        EXPECT_TRUE(folder.Read("B.RLE") == made.Read(fixture + "/PYTHON"));
      } else {
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"RLE.ZIP"});
      }
      if (!python_took) {  // zlib's reason, when zlib gave one, is pkunzip's too
        const std::string reason = made.Read(fixture + "/REFUSED");
        EXPECT_NE(run.err.find(reason), std::string::npos) << reason << " in " << run.err;
      }
      if (!whole) {
        whole = run;
        continue;
      }
      EXPECT_EQ(run.status, whole->status);
      EXPECT_EQ(run.err.substr(0, run.err.find(" (")), whole->err.substr(0, whole->err.find(" (")));
    }
  }
}

// A pipe or a device where the archive should be is no archive: each tool
// says so at once instead of waiting for a writer or reading for ever.
TEST(DamagedArchive, APipeOrADeviceUnderTheArchivesNameIsRefusedAtOnce) {
  for (const char* kind : {"pipe", "/dev/zero"}) {
    SCOPED_TRACE(kind);
    const TempFolder folder;
    const std::string archive = folder.Path("RLE.ZIP");
    if (std::string(kind) == "pipe")
      ASSERT_EQ(mkfifo(archive.c_str(), 0644), 0);
    else
      ASSERT_EQ(symlink(kind, archive.c_str()), 0);
    for (const auto& [tool, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"pkunzip", {"-v", "RLE"}}, {"pkunzip", {"RLE", "B.RLE"}}, {"pkzip", {"-z", "RLE"}}}) {
      const testing::Run run = Tool(folder.path(), tool, args, "C.RLE\r\n");
      EXPECT_TRUE(Exited(run)) << tool << " " << args[0] << ": " << run.status;
      EXPECT_NE(run.status, 0) << tool << " " << args[0];
      EXPECT_NE(run.err.find("RLE.ZIP"), std::string::npos) << run.err;
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"RLE.ZIP"});
  }
}

// A message names the archive by the DOS path it was given (".ZIP" added),
// so that a user can tell which of several RLE.ZIP files is meant.
TEST(DamagedArchive, MessagesNameTheArchiveByItsDosPath) {
  const TempFolder folder;
  folder.Write("PICS/RLE.ZIP", "not an archive");
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    const char* named;
  };
  for (const Case& c : {Case{"pkunzip", {"-v", "PICS\\RLE"}, "PICS\\RLE.ZIP ("},
                        Case{"pkunzip", {"Pics\\rle", "B.RLE"}, "Pics\\rle.ZIP ("},
                        Case{"pkunzip", {"-v", "PICS\\MISSING"}, "PICS\\MISSING.ZIP ("},
                        Case{"pkzip", {"-z", "PICS\\RLE.ZIP"}, "PICS\\RLE.ZIP ("},
                        Case{"pkzip", {"-a", "PICS\\RLE", "PICS\\RLE.ZIP"}, "PICS\\RLE.ZIP ("}}) {
    const testing::Run run = Tool(folder.path(), c.tool, c.args, "C.RLE\r\n");
    EXPECT_NE(run.status, 0) << c.tool << " " << c.args[0];
    EXPECT_NE(run.err.find(c.named), std::string::npos) << c.named << " in " << run.err;
  }
  EXPECT_EQ(folder.Read("PICS/RLE.ZIP"), "not an archive");
}

// The one member that can be read still comes out of each archive that
// the damage leaves readable.
TEST(DamagedArchive, TheUndamagedMemberStillComesOut) {
  for (const Damage& damage : kDamages) {
    if (damage.comment_refused) continue;
    SCOPED_TRACE(damage.name);
    const TempFolder folder;
    folder.Write("RLE.ZIP", MakeArchive(damage));
    const testing::Run run = Tool(folder.path(), "pkunzip", {"RLE", "A.RLE"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folder.Read("A.RLE"), "a stored picture");
  }
}

}  // namespace
}  // namespace kavrin
