#include "kavrin/driver/run_driver.h"

#include <new>

#include "dos/dos_error.h"
#include "kavrin/driver/banner.h"
#include "kavrin/driver/command_words.h"
#include "kavrin/failure/alert_tone.h"
#include "kavrin/failure/error_trap.h"
#include "kavrin/failure/finish_run.h"
#include "kavrin/install/installation_checks.h"
#include "kavrin/platform/command_runner.h"
#include "kavrin/run/basic_text.h"

namespace kavrin {

RunDriver::RunDriver(Services& services, Printer& printer, Text command_tail, LogoSteps steps)
    : services_(services),
      printer_(printer),
      command_tail_(std::move(command_tail)),
      steps_(std::move(steps)) {}

int RunDriver::Run() {
  ErrorTrap trap(settings_, state_, printer_, services_.sound);
  trap.ArmErrorTrap();
  Resume from = Resume::kStart;
  for (;;) {
    cause_ = FailureCause::kOperation;
    const std::optional<uint16_t> code = Attempt(from);
    if (!code) return kExitHandled;
    // Reporting a failed shutdown leads to the shutdown again; a second
    // failure there would go round for ever.
    if (in_shutdown_ && ++failed_shutdowns_ > 1) return kExitHandled;
    if (!failure_ && state_.StepNumber != step::kTestBackup) {
      failure_ = ReportedFailure{*code, state_.StepNumber};
    }
    try {
      switch (trap.Handle(*code, state_.StepNumber, cause_)) {
        case TrapOutcome::kContinueAtWinComTest:
          from = Resume::kWinComTest;
          break;
        case TrapOutcome::kFinishRun:
          from = Resume::kShutdown;
          break;
        case TrapOutcome::kEndAtOnce:
          services_.files.CloseAll();
          return kExitHandled;
      }
    } catch (const std::exception&) {
      return kExitTrapFailed;
    }
  }
}

std::optional<uint16_t> RunDriver::Attempt(Resume from) {
  try {
    switch (from) {
      case Resume::kStart:
        FromStart();
        break;
      case Resume::kWinComTest:
        FromWinComTest();
        break;
      case Resume::kShutdown:
        Shutdown();
        break;
    }
  } catch (const CommandInterrupted& interrupted) {
    cause_ = FailureCause::kCommandInterrupted;
    return interrupted.code();
  } catch (const DosError& error) {
    return error.code();
  } catch (const std::bad_alloc&) {
    return dos::kOutOfStringSpace;
  }
  return std::nullopt;
}

void RunDriver::FromStart() {
  state_.StepNumber = step::kStart;
  settings_ = Settings();
  ReadCommandLine(command_tail_, settings_, state_);
  if (!settings_.QuietMode) ShowBanner(services_.console, printer_, state_);
  TakeTurn();
  state_.CatalogueCapacity = kCatalogueCapacity;
  TestLoaderAndLogoCode(settings_, state_, services_.files);
  TestBackup(settings_, state_, services_.files);
  FromWinComTest();
}

void RunDriver::FromWinComTest() {
  TestWinCom(settings_, state_, services_.files);
  if (!state_.BackupExists) SaveBackup(settings_, state_, services_, printer_);
  state_.StepNumber = step::kListArchive;
  steps_.list_archive(settings_, services_);
  state_.StepNumber = step::kOpenListing;
  steps_.open_listing(state_, services_);
  state_.StepNumber = step::kInstall;
  steps_.read_listing(settings_, state_, services_, printer_);
  if (state_.Catalogue.count() == 0) {
    if (!failure_) failure_ = ReportedFailure{0, step::kInstall, /*no_logos=*/true};
    AlertTone(services_.sound, state_);
    printer_.PrintLine(Join(Join("No RLE's found -- looking for ", settings_.LogoDir), "RLE.ZIP"));
  } else {
    InstallNextLogo();
  }
  Shutdown();
}

void RunDriver::InstallNextLogo() {
  steps_.normalise_names(state_.Catalogue);
  {
    SeparateRoutine routine(state_);
    steps_.sort_catalogue(state_.Catalogue);
  }
  const int k = steps_.choose_next_logo(state_.Catalogue, state_.RememberedLogo);
  steps_.install_logo(state_.Catalogue.entries.at(k - 1), settings_, state_, services_, printer_);
}

// Step 0, once the words have named the folders and before the first test
// of them: what the tests find (WINCOM.SAV above all) cannot change under
// the run while it holds its turn. The archive is held too: another
// installation may reach it through a link.
void RunDriver::TakeTurn() {
  services_.turns.Take({settings_.WindowsDir, settings_.LogoDir, "."},
                       {settings_.LogoDir + "RLE.ZIP"});
  has_turn_ = true;
}

void RunDriver::Shutdown() {
  in_shutdown_ = true;
  // A run that did not get its turn has written nothing, and TEMP.$$$ may
  // be the listing of the run that has it.
  if (!has_turn_) {
    services_.files.CloseAll();
    return;
  }
  FinishRun(state_, services_.files);
}

}  // namespace kavrin
