#include "image/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "image/image_error.h"
#include "testing/fake_fat_volume.h"
#include "testing/temp_drive.h"

namespace kavrin {
namespace {

using testing::FakeFatVolume;
using Files = std::map<std::string, std::string>;

// CRC-32 values as Python's zlib.crc32 gives them.
constexpr uint32_t kNewWinCrc = 0xBA9707AA;  // "new win"
constexpr uint32_t kMarkCrc = 0x6674F271;    // "mark"

const std::vector<JournalStep> kSteps = {
    {"\\~KV00001.TMP", "\\WINDOWS\\WIN.COM", FileStamp{7, kNewWinCrc}},
    {"\\~KV00002.TMP", "\\WINDOWS\\RLE\\RLE.ZIP", std::nullopt},
    {"", "\\WINDOWS\\OLD.RLE", std::nullopt},
};
const std::vector<JournalStep> kMarkedSteps = {
    {"\\~KV00003.TMP", kJournalMark, FileStamp{4, kMarkCrc}},
    {"\\~KV00001.TMP", "\\WINDOWS\\WIN.COM", std::nullopt},
    {"\\~KV00002.TMP", "\\WINDOWS\\RLE\\RLE.ZIP", std::nullopt},
    {"", "\\WINDOWS\\OLD.RLE", std::nullopt},
};

TEST(Journal, ReadsBackWhatItWrites) {
  const std::string text = FormatJournal(kSteps);
  // The last line's CRC-32 of the lines before it, as Python's zlib.crc32 gives it.
  EXPECT_EQ(text,
            "KAVRIN CHANGE\r\n"
            "PUT \\~KV00001.TMP \\WINDOWS\\WIN.COM 7 BA9707AA\r\n"
            "PUT \\~KV00002.TMP \\WINDOWS\\RLE\\RLE.ZIP\r\n"
            "DEL \\WINDOWS\\OLD.RLE\r\n"
            "END 558BDB73\r\n");
  EXPECT_EQ(ParseJournal(text), kSteps);
  EXPECT_EQ(ParseJournal(FormatJournal(kMarkedSteps)), kMarkedSteps);
}

TEST(Journal, RefusesTextThatIsNotAWholeJournal) {
  const std::string whole = FormatJournal(kSteps);
  std::string one_byte_off = whole;
  one_byte_off[20] = '2';  // the first temporary file's name
  for (const std::string& text :
       {whole.substr(0, whole.size() - 5), whole.substr(0, 20), std::string(""), whole + "PUT",
        one_byte_off,
        // Each line well formed and the CRC right, but not a plan:
        FormatJournal({{"\\~KV00001.TMP", "\\WIN.COM", std::nullopt}}),       // no stamp first
        FormatJournal({{"", "\\OLD.RLE", std::nullopt}}),                      // a removal first
        FormatJournal({kSteps[0], {"\\~KV00002.TMP", "\\A", FileStamp{1, 2}}}),  // two stamps
        FormatJournal({{"\\A\\~KV00001.TMP", "\\WIN.COM", FileStamp{1, 2}}}),    // not in the root
        FormatJournal({})}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseJournal(text), std::nullopt);
  }
}

// What a killed run (or a crash of the host) may have left, and what the
// next run makes of it.
struct LeftCase {
  std::string name;
  Files left;
  Files after;
};

const Files kOld = {{"\\WINDOWS\\WIN.COM", "old win"}, {"\\WINDOWS\\RLE\\RLE.ZIP", "old zip"},
                    {"\\WINDOWS\\OLD.RLE", "old picture"}};
const Files kNew = {{"\\WINDOWS\\WIN.COM", "new win"}, {"\\WINDOWS\\RLE\\RLE.ZIP", "new zip"}};

Files With(Files files, const Files& more) {
  for (const auto& [path, bytes] : more) files[path] = bytes;
  return files;
}
Files Without(Files files, const std::string& path) {
  files.erase(path);
  return files;
}

const std::string kPlan = FormatJournal(kSteps);
const std::string kMarkedPlan = FormatJournal(kMarkedSteps);
const Files kTemporaries = {{"\\~KV00001.TMP", "new win"}, {"\\~KV00002.TMP", "new zip"}};
const Files kPlanned = With(With(kOld, kTemporaries), {{"\\KAVRIN.JNL", kPlan}});
const Files kMarkPlanned =
    With(With(kOld, kTemporaries), {{"\\KAVRIN.JNL", kMarkedPlan}, {"\\~KV00003.TMP", "mark"}});

class AfterAKill : public ::testing::TestWithParam<LeftCase> {};

TEST_P(AfterAKill, TheChangeIsFinishedOrUndone) {
  FakeFatVolume volume;
  volume.files = GetParam().left;
  // A file of the user's with a temporary file's name, outside the root.
  volume.files["\\WINDOWS\\~KV00004.TMP"] = "the user's";
  volume.folders = {"\\", "\\WINDOWS", "\\WINDOWS\\RLE"};
  testing::TempDrive host;
  host.Write("scratch/.keep", "");
  std::filesystem::remove(host.Path("scratch/.keep"));
  const FolderFiles root = volume.List({"\\"});
  const bool changed = FinishOrUndo(volume, root.count("\\") ? root.at("\\") : std::set<std::string>{},
                                    host.Path("scratch"));
  EXPECT_EQ(Without(volume.files, "\\WINDOWS\\~KV00004.TMP"), GetParam().after);
  EXPECT_EQ(volume.files.count("\\WINDOWS\\~KV00004.TMP"), 1u);
  EXPECT_EQ(changed, GetParam().left != GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AfterAKill,
    ::testing::Values(
        LeftCase{"NothingUnderWay", kOld, kOld},
        // A crash of the host while the plan was written.
        LeftCase{"PlanCutShort",
                 With(kOld, {{"\\KAVRIN.JNL", kPlan.substr(0, 30)}, {"\\~KV00001.TMP", "new w"}}),
                 kOld},
        LeftCase{"PlanWithAWrongCrc",
                 With(kPlanned, {{"\\KAVRIN.JNL", kPlan.substr(0, kPlan.size() - 4) + "0\r\n"}}),
                 kOld},
        LeftCase{"PlanAndTemporariesWritten", kPlanned, kOld},
        // A crash before the sync: the first temporary file cut short, or
        // its name lost while the others were written.
        LeftCase{"FirstTemporaryCutShort", With(kPlanned, {{"\\~KV00001.TMP", "new w"}}), kOld},
        LeftCase{"FirstTemporaryLost", Without(kPlanned, "\\~KV00001.TMP"), kOld},
        LeftCase{"FirstTargetOfTheSameSizeButOtherBytes",
                 With(Without(kPlanned, "\\~KV00001.TMP"), {{"\\WINDOWS\\WIN.COM", "odd win"}}),
                 With(kOld, {{"\\WINDOWS\\WIN.COM", "odd win"}})},
        LeftCase{"FirstMoved",
                 With(Without(kPlanned, "\\~KV00001.TMP"), {{"\\WINDOWS\\WIN.COM", "new win"}}),
                 kNew},
        LeftCase{"AllMovedButThePlan", With(kNew, {{"\\KAVRIN.JNL", kPlan}}), kNew},
        LeftCase{"MarkNotMoved", kMarkPlanned, kOld},
        LeftCase{"MarkMoved",
                 With(Without(kMarkPlanned, "\\~KV00003.TMP"), {{"\\KAVRIN.JNM", "mark"}}), kNew},
        LeftCase{"AnotherMarkThere", With(kMarkPlanned, {{"\\KAVRIN.JNM", "old mark"}}), kOld},
        LeftCase{"MarkWithoutAPlan", With(kNew, {{"\\KAVRIN.JNM", "mark"}}), kNew}),
    [](const auto& info) { return info.param.name; });

class Change : public ::testing::Test {
 protected:
  void SetUp() override {
    volume.files = kOld;
    volume.folders = {"\\", "\\WINDOWS", "\\WINDOWS\\RLE"};
    host.Write("win", "new win");
    host.Write("zip", "new zip, larger");
    host.Write("scratch/.keep", "");
    host.Write("recovery/.keep", "");
    std::filesystem::remove(host.Path("recovery/.keep"));
  }
  std::vector<FileChange> Changes(bool win_differs = true, bool zip_differs = false) const {
    return {{"\\WINDOWS\\WIN.COM", host.Path("win"), win_differs},
            {"\\WINDOWS\\RLE\\RLE.ZIP", host.Path("zip"), zip_differs},
            {"\\WINDOWS\\OLD.RLE", "", false}};
  }
  void Apply(const std::vector<FileChange>& changes) {
    ApplyChange(volume, changes, volume.List({"\\", "\\WINDOWS", "\\WINDOWS\\RLE"}),
                host.Path("scratch"));
  }
  const Files kAfter = {{"\\WINDOWS\\WIN.COM", "new win"},
                        {"\\WINDOWS\\RLE\\RLE.ZIP", "new zip, larger"}};
  testing::TempDrive host;
  FakeFatVolume volume;
};

// The plan and the new files go in one command and are synced before the
// first move, which is synced before the others; the journal goes last.
TEST_F(Change, MovesTheStampedFileFirstAfterEverythingIsWritten) {
  Apply(Changes());
  EXPECT_EQ(volume.files, kAfter);
  const std::vector<std::string>& c = volume.calls;
  ASSERT_EQ(c.size(), 10u) << ::testing::PrintToString(c);
  EXPECT_EQ(c[0], "copy in \\KAVRIN.JNL");
  const std::string win = c[1].substr(8), zip = c[2].substr(8);  // the temporary files
  EXPECT_EQ(c[3], "sync");
  EXPECT_EQ(c[4], "move " + win + " \\WINDOWS\\WIN.COM");
  EXPECT_EQ(c[5], "sync");
  EXPECT_EQ(c[6], "move " + zip + " \\WINDOWS\\RLE\\RLE.ZIP");
  EXPECT_EQ(c[7], "remove \\WINDOWS\\OLD.RLE");
  EXPECT_EQ(c[8], "sync");
  EXPECT_EQ(c[9], "remove \\KAVRIN.JNL");
}

// The first move is of the smallest file whose target held other bytes;
// without one, of a mark, which goes with the plan at the end.
TEST_F(Change, StampsTheSmallestFileKnownToDifferOrAMark) {
  struct Case {
    bool win_differs, zip_differs;
    std::string first_target;
  };
  for (const Case& k : {Case{true, true, "\\WINDOWS\\WIN.COM"},
                        Case{false, true, "\\WINDOWS\\RLE\\RLE.ZIP"},
                        Case{false, false, "\\KAVRIN.JNM"}}) {
    SCOPED_TRACE(k.first_target);
    SetUp();
    volume.calls.clear();
    std::filesystem::remove_all(host.Path("scratch"));
    host.Write("scratch/.keep", "");
    Apply(Changes(k.win_differs, k.zip_differs));
    EXPECT_EQ(volume.files, kAfter);
    const auto move = std::find_if(volume.calls.begin(), volume.calls.end(),
                                   [](const std::string& c) { return c.rfind("move ", 0) == 0; });
    ASSERT_NE(move, volume.calls.end());
    EXPECT_EQ(move->substr(move->rfind(' ') + 1), k.first_target);
    EXPECT_EQ(volume.calls.back(), k.first_target == "\\KAVRIN.JNM"
                                       ? "remove \\KAVRIN.JNL \\KAVRIN.JNM"
                                       : "remove \\KAVRIN.JNL");
  }
}

// A kill after any command of the change: the next run leaves the old
// files or the new ones, and nothing of the change. Once the first move
// was made, the new ones.
TEST_F(Change, KilledAfterAnyCommandIsFinishedOrUndoneByTheNextRun) {
  for (bool marked : {false, true}) {
    for (size_t done = 0;; ++done) {
      SCOPED_TRACE(std::string(marked ? "with a mark, " : "") + std::to_string(done) + " calls made");
      SetUp();
      volume.calls.clear();
      std::filesystem::remove_all(host.Path("scratch"));
      host.Write("scratch/.keep", "");
      volume.killed_after = done;
      bool killed = false;
      try {
        Apply(Changes(!marked, false));
      } catch (const FakeFatVolume::Killed&) {
        killed = true;
      }
      volume.killed_after.reset();
      const bool moved = std::any_of(volume.calls.begin(), volume.calls.end(),
                                     [](const std::string& c) { return c.rfind("move ", 0) == 0; });
      const FolderFiles root = volume.List({"\\"});
      FinishOrUndo(volume, root.at("\\"), host.Path("recovery"));
      EXPECT_EQ(volume.files, moved ? kAfter : kOld);
      if (!killed) break;
    }
  }
}

// A new file in a folder the volume lacks (the first add's RLE.ZIP): the
// folder is made before anything else, and the change goes on as ever.
TEST_F(Change, MakesTheFolderANewFileGoesInto) {
  volume.files = Without(kOld, "\\WINDOWS\\RLE\\RLE.ZIP");
  volume.folders = {"\\", "\\WINDOWS"};
  Apply(Changes());
  EXPECT_EQ(volume.files, kAfter);
  ASSERT_FALSE(volume.calls.empty());
  EXPECT_EQ(volume.calls[0], "make folder \\WINDOWS\\RLE");
  EXPECT_EQ(std::count(volume.calls.begin(), volume.calls.end(), "make folder \\WINDOWS\\RLE"), 1);
}

TEST_F(Change, ThatFindsNoRoomLeavesTheVolumeAsItWas) {
  volume.full = true;
  EXPECT_THROW(Apply(Changes()), ImageError);
  volume.full = false;
  EXPECT_EQ(volume.files, kOld);
}

}  // namespace
}  // namespace kavrin
