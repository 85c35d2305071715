/*
 * Checks the tones AlertTone plays on a fake sound, and the step number the state holds after it
 * returns or throws.
 */
#include "kavrin/failure/alert_tone.h"

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "testing/fake_sound.h"

namespace kavrin {
namespace {

TEST(AlertToneTest, TwoRoundsOfHighLowThenPause) {
  FakeSound sound;
  RunState state;
  state.StepNumber = step::kInstall;
  AlertTone(sound, state);
  EXPECT_EQ(sound.Transcript(), "T250/2 T100/4 P1 T250/2 T100/4 P1");
  // The caller's step is back once the routine has ended normally.
  EXPECT_EQ(state.StepNumber, step::kInstall);
}

TEST(AlertToneTest, FailureInsideCarriesTheRoutinesStep) {
  FakeSound sound;
  sound.FailNext(dos::kDeviceIoError);
  RunState state;
  state.StepNumber = step::kInstall;
  EXPECT_THROW(AlertTone(sound, state), DosError);
  // A throw leaves the routine's step in place, so the report names 16000.
  EXPECT_EQ(state.StepNumber, step::kSeparateRoutine);
}

}  // namespace
}  // namespace kavrin
