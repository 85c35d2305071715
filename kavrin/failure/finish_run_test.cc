/*
 * Drives the shutdown over a fake file system and checks both what is left on disk and the logged
 * order of operations. The cases cover a listing still open, none written, one that must not be
 * touched, and a failure inside the routine.
 */
#include "kavrin/failure/finish_run.h"

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "testing/fake_files.h"

namespace kavrin {
namespace {

TEST(FinishRunTest, RemovesTheListingEvenWhenItIsStillOpen) {
  FakeFiles files;
  // Added in lower case and looked up in upper case below: the fake has to treat both as one name.
  files.AddFile("temp.$$$", "listing\r\n");
  RunState state;
  state.StepNumber = step::kInstall;
  files.Open("temp.$$$", OpenMode::kInput, 1);
  state.ListingChannel = 1;

  FinishRun(state, files);

  EXPECT_FALSE(files.Exists("TEMP.$$$"));
  EXPECT_EQ(files.OpenCount(), 0);
  EXPECT_EQ(state.ListingChannel, 0);
  EXPECT_EQ(state.StepNumber, step::kInstall);
}

TEST(FinishRunTest, CreatesAndRemovesTheListingWhenNoneWasWritten) {
  FakeFiles files;
  RunState state;
  FinishRun(state, files);
  EXPECT_FALSE(files.Exists("TEMP.$$$"));
  // The whole log is compared, so an extra or reordered operation fails the test too.
  const std::vector<std::string> expected = {"CLOSEALL", "FREEFILE 1", "OPEN OUTPUT 1 TEMP.$$$",
                                             "CLOSE 1", "DELETE TEMP.$$$"};
  EXPECT_EQ(files.log(), expected);
}

// Refused where the run met it (step 200): neither emptied nor deleted,
// and no second report.
TEST(FinishRunTest, LeavesALinkOrReadOnlyFileAtTheListingsName) {
  for (const bool link : {true, false}) {
    FakeFiles files;
    files.AddFile("TEMP.$$$", "the user's");
    FileFacts facts = files.Examine("TEMP.$$$");
    (link ? facts.link : facts.read_only) = true;
    files.SetFacts("TEMP.$$$", facts);
    RunState state;
    FinishRun(state, files);
    EXPECT_EQ(files.Contents("TEMP.$$$"), "the user's");
    // CLOSEALL alone shows that the return came before a file number was even asked for.
    EXPECT_EQ(files.log(), std::vector<std::string>{"CLOSEALL"});
  }
}

TEST(FinishRunTest, FailureInsideCarriesTheRoutinesStep) {
  FakeFiles files;
  files.FailOn(FileOp::kOpenOutput, "TEMP.$$$", dos::kPermissionDenied);
  RunState state;
  state.StepNumber = step::kInstall;
  EXPECT_THROW(FinishRun(state, files), DosError);
  // After a success the caller's step is back in force; after a throw the routine's own must stay,
  // since the report prints it.
  EXPECT_EQ(state.StepNumber, step::kSeparateRoutine);
}

}  // namespace
}  // namespace kavrin
