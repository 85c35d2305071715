#pragma once
// The one failure handler of a run. It is given the failure's code and the
// step that made the failing call, says what the step calls for, and tells
// the driver where the run goes on.

#include <cstdint>

#include "kavrin/platform/console.h"
#include "kavrin/platform/sound.h"
#include "kavrin/run/run_state.h"
#include "kavrin/run/settings.h"

namespace kavrin {

enum class TrapOutcome {
  kContinueAtWinComTest,  // step 100: on at step 125, nothing said
  kFinishRun,             // after the generic report: the shutdown
  kEndAtOnce,             // a missing Windows piece: exit 0, no shutdown
};

// What failed: a platform operation, or a command line that a signal ended
// before it ran through (RunCommand's CommandInterrupted).
enum class FailureCause { kOperation, kCommandInterrupted };

class ErrorTrap {
 public:
  ErrorTrap(const Settings& settings, RunState& state, Printer& printer, Sound& sound)
      : settings_(settings), state_(state), printer_(printer), sound_(sound) {}

  void ArmErrorTrap() { armed_ = true; }
  bool armed() const { return armed_; }

  // Runs the trap (its own code carries step 16000). It is armed again when
  // it returns kContinueAtWinComTest or kFinishRun. Whatever it throws is a
  // failure while the trap runs, and the driver ends the program with 255;
  // so does entering it while it is not armed.
  TrapOutcome Handle(uint16_t code, uint16_t step,
                     FailureCause cause = FailureCause::kOperation);

 private:
  TrapOutcome MissingPiece(const Text& piece);
  void GenericReport(uint16_t code, uint16_t step, FailureCause cause);

  const Settings& settings_;
  RunState& state_;
  Printer& printer_;
  Sound& sound_;
  bool armed_ = false;
};

}  // namespace kavrin
