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

const std::vector<JournalStep> kSteps = {
    {"\\~KV00001.TMP", "\\WINDOWS\\WIN.COM"},
    {"\\~KV00002.TMP", "\\WINDOWS\\RLE\\RLE.ZIP"},
    {"", "\\WINDOWS\\OLD.RLE"},
};

TEST(Journal, ReadsBackWhatItWrites) {
  const std::string text = FormatJournal(kSteps);
  EXPECT_EQ(text,
            "KAVRIN CHANGE\r\n"
            "PUT \\~KV00001.TMP \\WINDOWS\\WIN.COM\r\n"
            "PUT \\~KV00002.TMP \\WINDOWS\\RLE\\RLE.ZIP\r\n"
            "DEL \\WINDOWS\\OLD.RLE\r\n"
            "END\r\n");
  EXPECT_EQ(ParseJournal(text), kSteps);
}

TEST(Journal, RefusesTextThatIsNotAWholeJournal) {
  const std::string whole = FormatJournal(kSteps);
  for (const std::string& text :
       {whole.substr(0, whole.size() - 5), whole.substr(0, 20), std::string(""), whole + "PUT",
        std::string("KAVRIN CHANGE\r\nPUT \\A\\~KV00001.TMP \\B\\WIN.COM\r\nEND\r\n"),
        std::string("KAVRIN CHANGE\r\nMOVE \\A \\B\r\nEND\r\n"),
        std::string("KAVRIN CHANGE\r\nDEL \\A \\B\r\nEND\r\n")}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseJournal(text), std::nullopt);
  }
}

// What a killed run may have left, and what the next run makes of it.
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

const std::string kDraft = FormatJournal(kSteps);
const Files kTemporaries = {{"\\~KV00001.TMP", "new win"}, {"\\~KV00002.TMP", "new zip"}};

class AfterAKill : public ::testing::TestWithParam<LeftCase> {};

TEST_P(AfterAKill, TheChangeIsFinishedOrUndone) {
  FakeFatVolume volume;
  volume.files = GetParam().left;
  // A file of the user's with a temporary file's name, outside the root.
  volume.files["\\WINDOWS\\~KV00003.TMP"] = "the user's";
  volume.folders = {"\\", "\\WINDOWS", "\\WINDOWS\\RLE"};
  const FolderFiles root = volume.List({"\\"});
  const bool changed = FinishOrUndo(volume, root.count("\\") ? root.at("\\") : std::set<std::string>{});
  EXPECT_EQ(Without(volume.files, "\\WINDOWS\\~KV00003.TMP"), GetParam().after);
  EXPECT_EQ(volume.files.count("\\WINDOWS\\~KV00003.TMP"), 1u);
  EXPECT_EQ(changed, GetParam().left != GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AfterAKill,
    ::testing::Values(
        LeftCase{"NothingUnderWay", kOld, kOld},
        LeftCase{"DraftCutShort",
                 With(kOld, {{"\\KAVRIN.JN$", kDraft.substr(0, 30)}, {"\\~KV00001.TMP", "new w"}}),
                 kOld},
        LeftCase{"DraftWholeTemporariesBegun",
                 With(kOld, {{"\\KAVRIN.JN$", kDraft}, {"\\~KV00001.TMP", "new w"}}), kOld},
        LeftCase{"DraftWholeTemporariesWritten",
                 With(With(kOld, kTemporaries), {{"\\KAVRIN.JN$", kDraft}}), kOld},
        LeftCase{"Decided", With(With(kOld, kTemporaries), {{"\\KAVRIN.JNL", kDraft}}), kNew},
        LeftCase{"DecidedWinComRenamed",
                 With(Without(With(kNew, kOld), "\\WINDOWS\\WIN.COM"),
                      {{"\\WINDOWS\\WIN.COM", "new win"},
                       {"\\~KV00002.TMP", "new zip"},
                       {"\\WINDOWS\\RLE\\RLE.ZIP", "old zip"},
                       {"\\KAVRIN.JNL", kDraft}}),
                 kNew},
        LeftCase{"DecidedAllDoneButTheJournal", With(kNew, {{"\\KAVRIN.JNL", kDraft}}), kNew}),
    [](const auto& info) { return info.param.name; });

TEST(AfterAKill, ADamagedJournalLeavesTheVolumeAsItIs) {
  FakeFatVolume volume;
  volume.files = With(With(kOld, kTemporaries), {{"\\KAVRIN.JNL", kDraft.substr(0, 40)}});
  const Files before = volume.files;
  EXPECT_THROW(FinishOrUndo(volume, {"KAVRIN.JNL"}), ImageError);
  EXPECT_EQ(volume.files, before);
}

class Change : public ::testing::Test {
 protected:
  void SetUp() override {
    volume.files = kOld;
    volume.folders = {"\\", "\\WINDOWS", "\\WINDOWS\\RLE"};
    host.Write("win", "new win");
    host.Write("zip", "new zip");
    host.Write("scratch/.keep", "");
  }
  std::vector<FileChange> Changes() const {
    return {{"\\WINDOWS\\WIN.COM", host.Path("win")},
            {"\\WINDOWS\\RLE\\RLE.ZIP", host.Path("zip")},
            {"\\WINDOWS\\OLD.RLE", ""}};
  }
  testing::TempDrive host;
  FakeFatVolume volume;
};

// The plan and the new files are synced before the decision, the decision
// before the renames: a crash of the host cannot reorder them.
TEST_F(Change, IsDecidedByTheJournalsRenameAfterEverythingIsWritten) {
  ApplyChange(volume, Changes(), volume.List({"\\", "\\WINDOWS", "\\WINDOWS\\RLE"}),
              host.Path("scratch"));
  EXPECT_EQ(volume.files, kNew);
  const std::vector<std::string>& calls = volume.calls;
  auto at = [&](const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };
  auto synced_between = [&](long from, long to) {
    return std::find(calls.begin() + from, calls.begin() + to, "sync") != calls.begin() + to;
  };
  // Step 1 is one command: the plan first, then the new files.
  const long draft = at("copy in \\KAVRIN.JN$");
  const long decided = at("move \\KAVRIN.JN$ \\KAVRIN.JNL");
  long first_move = decided + 1;
  while (first_move < long(calls.size()) && calls[first_move] == "sync") ++first_move;
  const long done = at("remove \\KAVRIN.JNL");
  ASSERT_LT(done, long(calls.size()));
  EXPECT_EQ(draft, 0);
  EXPECT_EQ(calls[1], "copy in \\" + NameOf(calls[1].substr(8)));
  EXPECT_TRUE(synced_between(decided - 1, decided));
  EXPECT_TRUE(synced_between(decided, first_move));
  EXPECT_TRUE(synced_between(first_move, done));
  EXPECT_EQ(done, long(calls.size()) - 1);  // the journal goes last
}

// A new file in a folder the volume lacks (the first add's RLE.ZIP): the
// folder is made before anything else, and the change goes on as ever.
TEST_F(Change, MakesTheFolderANewFileGoesInto) {
  volume.files = Without(kOld, "\\WINDOWS\\RLE\\RLE.ZIP");
  volume.folders = {"\\", "\\WINDOWS"};
  ApplyChange(volume, Changes(), volume.List({"\\", "\\WINDOWS", "\\WINDOWS\\RLE"}),
              host.Path("scratch"));
  EXPECT_EQ(volume.files, kNew);
  ASSERT_FALSE(volume.calls.empty());
  EXPECT_EQ(volume.calls[0], "make folder \\WINDOWS\\RLE");
  EXPECT_EQ(std::count(volume.calls.begin(), volume.calls.end(), "make folder \\WINDOWS\\RLE"), 1);
}

TEST_F(Change, ThatFindsNoRoomLeavesTheVolumeAsItWas) {
  volume.full = true;
  EXPECT_THROW(ApplyChange(volume, Changes(), volume.List({"\\", "\\WINDOWS", "\\WINDOWS\\RLE"}),
                           host.Path("scratch")),
               ImageError);
  volume.full = false;
  EXPECT_EQ(volume.files, kOld);
}

}  // namespace
}  // namespace kavrin
