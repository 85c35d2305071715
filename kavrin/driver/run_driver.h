#pragma once
// The whole life of a run: the numbered steps in their fixed order, with
// every failure handed to the error trap, which says where the run goes on.

#include <cstdint>
#include <optional>

#include "kavrin/driver/logo_steps.h"
#include "kavrin/failure/error_trap.h"
#include "kavrin/failure/failure_reason.h"
#include "kavrin/platform/console.h"
#include "kavrin/platform/services.h"
#include "kavrin/run/run_state.h"
#include "kavrin/run/settings.h"

namespace kavrin {

constexpr int kExitHandled = 0;      // every run that ends as planned
constexpr int kExitTrapFailed = 255;  // a failure while the trap was running

class RunDriver {
 public:
  // printer is the run's one cursor, over services.console.
  RunDriver(Services& services, Printer& printer, Text command_tail, LogoSteps steps);

  // Runs once and returns the process exit code. Nothing is thrown: a
  // failure of the trap itself gives kExitTrapFailed and prints nothing
  // more. A shutdown that fails is reported once (step 16000) and tried
  // again; when it fails a second time the run ends without a report.
  // The run takes its turn on the Windows, logo and current folders at
  // step 0, after the banner; a run without its turn ends without the
  // shutdown's TEMP.$$$.
  int Run();

  const Settings& settings() const { return settings_; }
  const RunState& state() const { return state_; }
  // The first failure the run reported, if any (a missing WINCOM.SAV is
  // none): what a reason on standard error is told from.
  const std::optional<ReportedFailure>& failure() const { return failure_; }

 private:
  enum class Resume { kStart, kWinComTest, kShutdown };

  // The code of a failure, or nothing when the run got to its end.
  std::optional<uint16_t> Attempt(Resume from);
  void FromStart();
  void FromWinComTest();
  void TakeTurn();
  void InstallNextLogo();
  void Shutdown();

  Services& services_;
  Printer& printer_;
  const Text command_tail_;
  const LogoSteps steps_;
  Settings settings_;
  RunState state_;
  bool has_turn_ = false;
  FailureCause cause_ = FailureCause::kOperation;
  bool in_shutdown_ = false;
  int failed_shutdowns_ = 0;
  std::optional<ReportedFailure> failure_;
};

}  // namespace kavrin
