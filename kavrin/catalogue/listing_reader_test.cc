/*
 * Feeds archive listings to the reader and checks what ends up in the catalogue, the remembered
 * logo, the listed sizes and CRC-32 values and on the console. ClassifyLine is tested on single
 * lines first, as it needs no platform. The later tests write a listing to temp.$$$ in a
 * FakePlatform, open it with OpenListing and run ReadListing, which takes its channel from the
 * RunState that OpenListing filled. Malformed and random listings come last: they must end either
 * in a catalogue within its bounds or in a DOS error code.
 */
#include "kavrin/catalogue/listing_reader.h"

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "testing/dos_code_of.h"
#include "testing/fake_platform.h"

namespace kavrin {
namespace {

using Kind = ListingLine::Kind;
using ::testing::ElementsAre;

// A member line as the listing tool lays it out: the size in the first
// seven columns, the other fields, then the name, placed so that the dot of
// its extension stands at extension_column.
Text Member(const Text& size, const Text& name, int extension_column = 62) {
  // After a size of seven characters the line is 42 long, so the hex field ends well before column
  // 53, where ClassifyLine looks for the CRC-32. Members built here therefore have none.
  Text line = size + "  12345 74% 12-20-26 22:05 1A2B3C4D";
  // Counts from the last dot, since some names hold others. For A.RLE and column 62 the name
  // starts at column 61.
  const auto name_column = static_cast<size_t>(extension_column) - name.rfind('.');
  // At least one space must stand before the name, because ClassifyLine takes the name from the
  // last space on; without it the preceding field would become part of the name.
  if (name_column < line.size() + 2) throw std::logic_error("name does not fit: " + name);
  line += Text(name_column - 1 - line.size(), ' ');
  return line + name;
}

// entry_or_comment is the comment for kArchive and the padded entry for kMember. For the other two
// kinds just the kind is compared.
struct LineCase {
  const char* what;
  Text line;
  Kind kind;
  Text entry_or_comment = "";
  float size = 0;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class ClassifyLineTest : public ::testing::TestWithParam<LineCase> {};

// Lines arrive upper-cased, as the reader upper-cases each one it reads.
TEST_P(ClassifyLineTest, Table) {
  const LineCase& c = GetParam();
  const ListingLine line = ClassifyLine(UpperCase(c.line));
  EXPECT_EQ(line.kind, c.kind);
  // Fields are compared for the kind that fills them; the others keep their defaults.
  if (c.kind == Kind::kArchive) {
    EXPECT_EQ(line.comment, c.entry_or_comment);
  }
  if (c.kind == Kind::kMember) {
    EXPECT_EQ(line.entry, c.entry_or_comment);
    EXPECT_EQ(line.size, c.size);
  }
}

// Long enough to carry the extension past column 62 without a space: the name then runs from
// column 1 and is cut to eight letters.
const Text kAacross = Text(70, 'A');

// A dot at column 61 is missed because the search for the extension starts at 62. A size over the
// limit still classifies as kMember, since the limit is applied later by TakeListingLine. NULL
// passes because the device name is compared whole. In the seven columns case the eighth digit is
// ignored, so 12345678 is read as 1234567.
INSTANTIATE_TEST_SUITE_P(
    Members, ClassifyLineTest,
    ::testing::Values(
        LineCase{"extension at column 62", Member("  12345", "A.RLE", 62), Kind::kMember,
                 "A       .RLE", 12345},
        LineCase{"extension at column 61", Member("  12345", "A.RLE", 61), Kind::kOther},
        LineCase{"lower-case name", Member("   1000", "sunset.rle"), Kind::kMember,
                 "SUNSET  .RLE", 1000},
        LineCase{"at the limit", Member("  47608", "B.RLE"), Kind::kMember, "B       .RLE",
                 47608},
        LineCase{"one past the limit", Member("  47609", "B.RLE"), Kind::kMember,
                 "B       .RLE", 47609},
        LineCase{"nine letters", Member("    900", "LANDSCAPE.RLE"), Kind::kMember,
                 "LANDSCAP.RLE", 900},
        LineCase{"eight letters", Member("    900", "ABCDEFGH.RLE"), Kind::kMember,
                 "ABCDEFGH.RLE", 900},
        LineCase{"a name that begins like the null device", Member("    900", "NULL.RLE"),
                 Kind::kMember, "NULL    .RLE", 900},
        LineCase{"no number in front", Member("SIZE?  ", "A.RLE"), Kind::kMember,
                 "A       .RLE", 0},
        LineCase{"only seven columns are the size", "12345678" + Member("", "A.RLE").substr(1),
                 Kind::kMember, "A       .RLE", 1234567},
        LineCase{"no space left of the name", kAacross + ".RLE", Kind::kMember,
                 "AAAAAAAA.RLE", 0},
        LineCase{"no name before the extension", Member("     10", " .RLE"), Kind::kMember,
                 "        .RLE", 10},
        LineCase{"a tab is no space and stays in the name", Member("     10", "\tA.RLE"),
                 Kind::kMember, "\tA      .RLE", 10}));

// The name is checked before the size is read, so the last case is left out for its pipe and never
// reaches the size limit.
INSTANTIATE_TEST_SUITE_P(
    LeftOut, ClassifyLineTest,
    ::testing::Values(
        LineCase{"pipe", Member("     10", "A|B.RLE"), Kind::kLeftOut},
        LineCase{"less than", Member("     10", "A<B.RLE"), Kind::kLeftOut},
        LineCase{"greater than", Member("     10", "A>B.RLE"), Kind::kLeftOut},
        LineCase{"asterisk", Member("     10", "*.RLE"), Kind::kLeftOut},
        LineCase{"question mark", Member("     10", "A?.RLE"), Kind::kLeftOut},
        LineCase{"backslash", Member("     10", "..\\WIN.RLE"), Kind::kLeftOut},
        LineCase{"backslash without dots", Member("     10", "\\WIN\\A.RLE"), Kind::kLeftOut},
        LineCase{"slash", Member("     10", "PICS/A.RLE"), Kind::kLeftOut},
        LineCase{"drive colon", Member("     10", "D:A.RLE"), Kind::kLeftOut},
        LineCase{"null device", Member("     10", "NUL.RLE"), Kind::kLeftOut},
        LineCase{"two dots", Member("     10", "A..B.RLE"), Kind::kLeftOut},
        LineCase{"unsafe even when oversize", Member("  99999", "A|B.RLE"), Kind::kLeftOut}));

// The first dash from column 14 on counts, and the comment starts two characters after it. In
// C:\\MY-PICS that dash is at column 21, so the P is skipped as the separator and the comment
// begins with ICS. With the dash second to last the comment has length 0, which is allowed. An
// archive line without a usable dash is not finished: it goes on to the search for an extension
// and may still be a member.
INSTANTIATE_TEST_SUITE_P(
    ArchiveLines, ClassifyLineTest,
    ::testing::Values(
        LineCase{"name and comment", "Searching ZIP: RLE.ZIP - B.RLE", Kind::kArchive, "B.RLE"},
        LineCase{"any letter case", "searching zip: rle.zip - b.rle", Kind::kArchive, "B.RLE"},
        LineCase{"full path", "Searching ZIP: C:\\WINDOWS\\RLE\\RLE.ZIP - B.RLE",
                 Kind::kArchive, "B.RLE"},
        LineCase{"dash in the logo folder's name",
                 "Searching ZIP: C:\\MY-PICS\\RLE.ZIP - B.RLE", Kind::kArchive,
                 "ICS\\RLE.ZIP - B.RLE"},
        LineCase{"spaces around the comment", "Searching ZIP: RLE.ZIP -   B.RLE  ",
                 Kind::kArchive, "  B.RLE  "},
        LineCase{"dash second to last", "Searching ZIP: RLE.ZIP - ", Kind::kArchive, ""},
        LineCase{"dash before column 14", "- SEARCHING ZIP: RLE.ZIP", Kind::kOther},
        LineCase{"dash at column 13", Text(12, 'X') + "- Searching ZIP:", Kind::kOther},
        LineCase{"dash at column 14", Text(13, 'X') + "- Searching ZIP:", Kind::kArchive,
                 "SEARCHING ZIP:"},
        LineCase{"search text further along the line",
                 "PKUNZIP: Searching ZIP: RLE.ZIP - B.RLE", Kind::kArchive, "B.RLE"},
        LineCase{"no dash: no comment", "Searching ZIP: RLE.ZIP", Kind::kOther},
        LineCase{"no dash, but a member's extension",
                 "SEARCHING ZIP:" + Text(46, ' ') + "A.RLE", Kind::kMember, "A       .RLE", 0},
        LineCase{"a dash wins over a member's extension",
                 "SEARCHING ZIP: X -" + Text(46, ' ') + "A.RLE", Kind::kArchive,
                 Text(45, ' ') + "A.RLE"}));

INSTANTIATE_TEST_SUITE_P(
    OtherLines, ClassifyLineTest,
    ::testing::Values(
        LineCase{"empty", "", Kind::kOther},
        LineCase{"heading",
                 " Length  Method   Size  Ratio    Date    Time    CRC-32  Attr  Name",
                 Kind::kOther},
        LineCase{"total", "  47608           12345  74%                                 1",
                 Kind::kOther},
        LineCase{"another extension", Member("     10", "A.BMP"), Kind::kOther}));

// The comment's length is the line's length less the dash column less 1. In the second line both
// are 16, which gives -1, and a negative length is an error, not an empty comment.
TEST(ClassifyLine, DashAsLastCharacterIsCode5) {
  for (const Text line : {"Searching ZIP: RLE.ZIP -", "SEARCHING ZIP: -"}) {
    try {
      ClassifyLine(UpperCase(line));
      ADD_FAILURE() << "no failure for " << line;
    } catch (const DosError& error) {
      EXPECT_EQ(error.code(), dos::kIllegalFunctionCall) << line;
    }
  }
}

// The folder and rle.zip are joined as they stand, so LogoDir has to end in a backslash. The
// runner keeps both commands, in order.
TEST(ListArchive, RunsTheListingCommand) {
  FakePlatform p;
  Settings settings;
  ListArchive(settings, p.services);
  settings.LogoDir = "C:\\MY-PICS\\";
  ListArchive(settings, p.services);
  EXPECT_THAT(p.runner.commands(),
              ElementsAre("pkunzip -v \\WINDOWS\\RLE\\rle.zip > temp.$$$",
                          "pkunzip -v C:\\MY-PICS\\rle.zip > temp.$$$"));
}

// OTHER occupies number 1, so the listing must get 2 and the state must hold that number for
// ReadListing.
TEST(OpenListing, TakesTheLowestFreeNumber) {
  FakePlatform p;
  p.files.AddFile("TEMP.$$$");
  p.files.AddFile("OTHER");
  p.files.Open("OTHER", OpenMode::kInput, 1);
  RunState state;
  OpenListing(state, p.services);
  EXPECT_EQ(state.ListingChannel, 2);
  EXPECT_TRUE(p.files.IsOpen("temp.$$$"));
}

TEST(OpenListing, MissingListingIs53) {
  FakePlatform p;
  RunState state;
  try {
    OpenListing(state, p.services);
    ADD_FAILURE() << "opened a missing listing";
  } catch (const DosError& error) {
    EXPECT_EQ(error.code(), dos::kFileNotFound);
  }
  // The channel is stored after the open succeeds, so a failed open leaves 0, the value for no
  // open listing.
  EXPECT_EQ(state.ListingChannel, 0);
}

// A link or anything but a plain read-write file at the listing's name is
// refused before the listing command runs, and again before it is read.
TEST(ListArchive, RefusesALinkAtTheListingsName) {
  // The two passes cover a link and a file that has other names as well.
  for (const bool hard : {false, true}) {
    FakePlatform p;
    p.files.AddFile("TEMP.$$$", "");
    // Starts from the facts of a plain file and changes one of them, so the refusal can come from
    // nothing else.
    FileFacts facts = p.files.Examine("TEMP.$$$");
    (hard ? facts.other_names : facts.link) = true;
    p.files.SetFacts("TEMP.$$$", facts);
    RunState state;
    // The check comes before the command runs, which is why the runner's list must still be empty
    // below.
    EXPECT_EQ(CodeOf([&] { ListArchive(Settings(), p.services); }), 75);
    EXPECT_EQ(CodeOf([&] { OpenListing(state, p.services); }), 75);
    EXPECT_TRUE(p.runner.commands().empty());
    EXPECT_FALSE(p.files.IsOpen("TEMP.$$$"));
  }
}

// Without room in the catalogue members would be dropped silently, as TakeListingLine compares the
// count with this capacity.
RunState StateWithCapacity() {
  RunState state;
  state.CatalogueCapacity = 200;
  return state;
}

// A listing in the current directory, opened as step 300 leaves it.
class ReadListingTest : public ::testing::Test {
 protected:
  // The order matters: the file must exist before OpenListing, and ReadListing reads from the
  // channel that OpenListing stores.
  void Read(const std::string& listing) {
    p.files.AddFile("temp.$$$", listing);
    OpenListing(state, p.services);
    ReadListing(settings, state, p.services, p.printer);
  }
  // The code of the failure, 0 when none.
  int ReadFailure(const std::string& listing) {
    // Catches DosError alone, so another exception still fails the test. What was read before the
    // failure stays in state for the caller to check.
    try {
      Read(listing);
    } catch (const DosError& error) {
      return error.code();
    }
    return 0;
  }

  FakePlatform p;
  Settings settings;
  RunState state = StateWithCapacity();
};

// Ends each line with CR and LF, since a lone LF does not end a line for the reader.
std::string Lines(const std::vector<Text>& lines) {
  std::string text;
  for (const Text& line : lines) text += line + "\r\n";
  return text;
}

// Entries stay in listing order, B before A, as sorting is a separate step. 47608 is taken and
// 47609 is not, so the limit is inclusive. The heading and total lines hold no extension and fall
// through.
TEST_F(ReadListingTest, TypicalListing) {
  Read(Lines({"", "Searching ZIP: RLE.ZIP - A.RLE", "",
              " Length  Method   Size  Ratio    Date    Time    CRC-32  Attr  Name",
              Member("  40000", "B.RLE"), Member("  47609", "SUNSET.RLE"),
              Member("  30000", "a.rle"), Member("  47608", "C.RLE"),
              " ------          ------  ---                                  -------",
              "  165217          99999  40%                                        4"}));
  EXPECT_THAT(state.Catalogue.entries,
              ElementsAre("B       .RLE", "A       .RLE", "C       .RLE"));
  EXPECT_EQ(state.RememberedLogo, "A.RLE");
  EXPECT_EQ(p.console.text(),
            "SUNSET  .RLE filesize of  47609  greater than 47608: skipping\n");
  EXPECT_FALSE(p.files.IsOpen("temp.$$$"));
  EXPECT_EQ(state.ListingChannel, 0);
  EXPECT_TRUE(p.runner.commands().empty());
}

// The listing tool's own columns: the CRC-32 stands at 53 to 60. The line
// holds "123456789" and the check value of CRC-32; another tool's line
// gives no CRC-32 at all.
TEST_F(ReadListingTest, KeepsEachEntrysSizeAndCrc) {
  Read(Lines({"      9  Stored          9     0%  12-20-26  22:05  cbf43926 B.RLE",
              "      9  Stored          9     0%  12-20-26  22:05  cbf4392x C.RLE",
              Member("  47609", "SUNSET.RLE")}));
  // SUNSET is over the limit and so is not recorded: Listed follows what entered the catalogue.
  // Its keys are the names without padding.
  ASSERT_EQ(state.Listed.size(), 2u);
  EXPECT_EQ(state.Listed.at("B.RLE").size, 9u);
  EXPECT_EQ(state.Listed.at("B.RLE").crc, 0xCBF43926u);
  // One character that is no hex digit voids the whole CRC-32, but the member itself is kept.
  EXPECT_EQ(state.Listed.at("C.RLE").crc, std::nullopt);
}

// Quiet mode silences the notice and nothing else: the oversize member is still left out.
TEST_F(ReadListingTest, QuietModeSkipsWithoutNotice) {
  settings.QuietMode = true;
  Read(Lines({Member("  47609", "SUNSET.RLE"), Member("    100", "A.RLE")}));
  EXPECT_THAT(state.Catalogue.entries, ElementsAre("A       .RLE"));
  EXPECT_EQ(p.console.text(), "");
}

// With an empty file the loop does not run once, yet the listing must still be closed.
TEST_F(ReadListingTest, NothingListed) {
  Read("");
  EXPECT_EQ(state.Catalogue.count(), 0);
  EXPECT_EQ(state.RememberedLogo, "");
  EXPECT_FALSE(p.files.IsOpen("temp.$$$"));
}

TEST_F(ReadListingTest, LaterArchiveLineReplacesEarlier) {
  Read(Lines({"Searching ZIP: RLE.ZIP - A.RLE", "Searching ZIP: RLE.ZIP - C.RLE"}));
  EXPECT_EQ(state.RememberedLogo, "C.RLE");
}

// Names run from P0 to P200. The last one finds the catalogue full and is dropped without a
// notice, so P199 is the final entry.
TEST_F(ReadListingTest, OnlyTheFirst200EnterInListingOrder) {
  std::vector<Text> lines;
  for (int i = 0; i < 201; ++i) lines.push_back(Member("    100", "P" + std::to_string(i) + ".RLE"));
  Read(Lines(lines));
  ASSERT_EQ(state.Catalogue.count(), 200);
  EXPECT_EQ(state.Catalogue.entries.front(), "P0      .RLE");
  EXPECT_EQ(state.Catalogue.entries.back(), "P199    .RLE");
  EXPECT_EQ(p.console.text(), "");
}

// Once the catalogue is full, an archive line still replaces the
// remembered logo and an oversize member still gets its notice; the other
// members change nothing, at the limit or not, safe names or not.
TEST_F(ReadListingTest, OnceFullOnlyArchiveLinesAndOversizeNoticesCount) {
  std::vector<Text> lines = {"Searching ZIP: RLE.ZIP - A.RLE"};
  // Fills the catalogue exactly, so each line added after this loop meets the shortcut for a full
  // catalogue in ReadListing.
  for (int i = 0; i < 200; ++i) lines.push_back(Member("    100", "P" + std::to_string(i) + ".RLE"));
  // 1.2E+08 is not plain digits, so its size has to go through Val to be seen as over the limit.
  // The lower-case archive line shows that upper-casing comes before the shortcut's search.
  for (const Text& line : {Member("  47608", "LIMIT.RLE"), Member("  47609", "SUNSET.RLE"),
                           Member("    100", "A|B.RLE"), Text("searching zip: rle.zip - late.rle"),
                           Member("1.2E+08", "HUGE.RLE"), Member("  12345", "LAST.RLE")}) {
    lines.push_back(line);
  }
  Read(Lines(lines));
  ASSERT_EQ(state.Catalogue.count(), 200);
  EXPECT_EQ(state.Catalogue.entries.back(), "P199    .RLE");
  EXPECT_EQ(state.Listed.size(), 200u);
  EXPECT_EQ(state.RememberedLogo, "LATE.RLE");
  EXPECT_EQ(p.console.text(),
            "SUNSET  .RLE filesize of  47609  greater than 47608: skipping\n"
            "HUGE    .RLE filesize of  1.2E+08  greater than 47608: skipping\n");
}

// An unsafe name is refused before its size is compared, so it is not printed either.
TEST_F(ReadListingTest, UnsafeOversizeMemberGetsNoNotice) {
  Read(Lines({Member("  99999", "..\\X.RLE"), Member("  99999", "A|B.RLE")}));
  EXPECT_EQ(state.Catalogue.count(), 0);
  EXPECT_EQ(p.console.text(), "");
}

// Whatever the bytes, the run gets a catalogue or a code for the trap.
struct BadListing {
  const char* what;
  std::string bytes;
  int code;                      // 0: read to the end
  std::vector<Text> entries = {};
  Text remembered = "";
};

void PrintTo(const BadListing& c, std::ostream* os) { *os << c.what; }

class BadListingTest : public ReadListingTest,
                       public ::testing::WithParamInterface<BadListing> {};

TEST_P(BadListingTest, DefinedOutcome) {
  const BadListing& c = GetParam();
  // This call does the reading, so it has to come before the checks of state.
  EXPECT_EQ(ReadFailure(c.bytes), c.code);
  EXPECT_EQ(state.Catalogue.entries, c.entries);
  EXPECT_EQ(state.RememberedLogo, c.remembered);
  EXPECT_TRUE(p.runner.commands().empty());
}

// 65 characters each, with the dot at column 62, so bytes put in front shift the extension further
// right, where it is still found.
const std::string kA = Member("    100", "A.RLE");
const std::string kB = Member("    200", "B.RLE");

INSTANTIATE_TEST_SUITE_P(
    Table, BadListingTest,
    ::testing::Values(
        BadListing{"dash as the last character", "Searching ZIP: RLE.ZIP -\r\n" + kA, 5},
        BadListing{"no line end at all", kA, 0, {"A       .RLE"}},
        // A lone LF stays in the line: one line, and only its first ".RLE"
        // from column 62 counts.
        BadListing{"LF-only line ends", kA + "\n" + kB + "\n", 0, {"A       .RLE"}},
        BadListing{"LF-only after the archive line",
                   "Searching ZIP: RLE.ZIP - A.RLE\n" + kB + "\n", 0, {},
                   "A.RLE\n" + kB + "\n"},
        BadListing{"NUL bytes are dropped", std::string("\0  ", 3) + kA + std::string("\0", 1),
                   0, {"A       .RLE"}},
        BadListing{"Ctrl-Z ends the listing", kA + "\r\n\x1a" + kB + "\r\n", 0,
                   {"A       .RLE"}},
        BadListing{"line over the text limit", kA + "\r\n" + std::string(40000, 'X') + "\r\n",
                   5, {"A       .RLE"}},
        BadListing{"line at the text limit", std::string(32767 - 6, 'X') + " A.RLE\r\n" + kB,
                   0, {"A       .RLE", "B       .RLE"}},
        // Padding a name of 32763 characters passes the text limit.
        BadListing{"name too long to pad", std::string(32767 - 4, 'X') + ".RLE\r\n", 5},
        BadListing{"binary size column", "\xff\xfe\x80 12 " + kA.substr(7), 0,
                   {"A       .RLE"}}));

// Random listings from pieces that steer into every branch of the reader.
std::string RandomListing(std::mt19937& rng) {
  // The 61 X characters put an extension that follows them at the start of a line at column 62,
  // the first that counts. The 40 spaces help other pieces to get that far.
  static const std::vector<std::string> pieces = {
      "SEARCHING ZIP:", "searching zip: ", " - ", "-", ".RLE", ".rle", " ", "    ",
      "\r\n", "\r", "\n", std::string("\0", 1), "\x1a", "\t", "..", "\\", "/", ":",
      "|", "<", ">", "*", "?", "47608", "47609", "1E9", "A", "LANDSCAPE", "\xff", "\x80",
      std::string(40, ' '), std::string(61, 'X')};
  std::string bytes;
  // 0 to 79 pieces, so an empty listing can occur.
  const int count = static_cast<int>(rng() % 80);
  for (int i = 0; i < count; ++i) {
    // About one piece in four is a single random byte, for input the list does not foresee.
    if (rng() % 4 == 0) {
      bytes += static_cast<char>(rng());
    } else {
      bytes += pieces[rng() % pieces.size()];
    }
  }
  return bytes;
}

TEST(ReadListingRandom, NeverEscapesTheCurrentDirectory) {
  const Settings settings;
  // A fixed seed, so that each run reads the same 3000 listings.
  std::mt19937 rng(20261220);
  for (int round = 0; round < 3000; ++round) {
    // New for each round, because a read that throws leaves the listing open and would disturb the
    // next one.
    FakePlatform fresh;
    RunState run = StateWithCapacity();
    const std::string listing = RandomListing(rng);
    fresh.files.AddFile("temp.$$$", listing);
    OpenListing(run, fresh.services);
    try {
      ReadListing(settings, run, fresh.services, fresh.printer);
      EXPECT_FALSE(fresh.files.IsOpen("temp.$$$"));
    } catch (const DosError& error) {
      // A random listing may fail, but with code 5 alone, the one for a trailing dash or text past
      // the limit.
      EXPECT_EQ(error.code(), dos::kIllegalFunctionCall);
    }
    EXPECT_LE(run.Catalogue.count(), 200);
    for (const Text& entry : run.Catalogue.entries) {
      // Eight characters of name, cut or padded, and four of extension, whatever the line held.
      EXPECT_EQ(entry.size(), 12u);
      EXPECT_EQ(entry.substr(8), ".RLE");
      // These are the bytes that could redirect a command, match several files or lead to another
      // directory or drive.
      EXPECT_EQ(entry.find_first_of("|<>*?\\/:"), Text::npos) << entry;
    }
    EXPECT_TRUE(fresh.runner.commands().empty());
    // Stops at the first bad round and prints its listing with unprintable bytes escaped, so it
    // can be copied into the table of bad listings.
    ASSERT_FALSE(HasFailure()) << "listing: " << ::testing::PrintToString(listing);
  }
}

}  // namespace
}  // namespace kavrin
