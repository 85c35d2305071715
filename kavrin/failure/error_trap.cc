#include "kavrin/failure/error_trap.h"

#include "dos/dos_error.h"
#include "kavrin/failure/alert_tone.h"
#include "kavrin/run/basic_text.h"

namespace kavrin {

TrapOutcome ErrorTrap::Handle(uint16_t code, uint16_t step, FailureCause cause) {
  // A failure inside the trap must not come back here: it is ended by the
  // driver instead.
  if (!armed_) ThrowDos(dos::kIllegalFunctionCall);
  armed_ = false;
  state_.StepNumber = step::kSeparateRoutine;
  // Any error at the existence tests counts as a missing piece.
  switch (step) {
    case step::kTestLoader:
      return MissingPiece("SYSTEM\\WIN.CNF");
    case step::kTestBackup:
      armed_ = true;
      return TrapOutcome::kContinueAtWinComTest;
    case step::kTestWinCom:
      return MissingPiece("WIN.COM");
    case step::kTestLogoCode:
      return MissingPiece("SYSTEM\\VGALOGO.LGO");
    case step::kBackup: {
      const Text& w = settings_.WindowsDir;
      printer_.PrintText("Unexpected error saving ");
      printer_.PrintText(Join(Join(Join(w, "WIN.COM to "), w), "WINCOM.SAV"));
      printer_.EndLine();
      break;
    }
  }
  GenericReport(code, step, cause);
  armed_ = true;
  return TrapOutcome::kFinishRun;
}

TrapOutcome ErrorTrap::MissingPiece(const Text& piece) {
  AlertTone(sound_, state_);
  printer_.PrintLine(
      Join(Join(Join("Cannot find ", settings_.WindowsDir), piece), " -- aborting!"));
  return TrapOutcome::kEndAtOnce;
}

void ErrorTrap::GenericReport(uint16_t code, uint16_t step, FailureCause cause) {
  AlertTone(sound_, state_);
  // The listing is missing when the archive tools could not be started.
  if (code == dos::kFileNotFound && step == step::kOpenListing) {
    printer_.PrintLine(" ");
    printer_.PrintLine("Make sure that PKZIP.EXE and PKUNZIP.EXE are in your PATH statement!");
  }
  // The code alone (5) would not say that the user's break key, or a kill,
  // stopped the run half way.
  if (cause == FailureCause::kCommandInterrupted) {
    printer_.PrintLine(" ");
    printer_.PrintLine("A command was interrupted -- no further command was run");
  }
  printer_.PrintLine(" ");
  printer_.PrintText("Error = ");
  printer_.PrintNumber(code);
  printer_.NextZone();
  printer_.PrintText("@ Line = ");
  printer_.PrintNumber(step);
  printer_.EndLine();
  printer_.PrintLine(" ");
}

}  // namespace kavrin
