// kavrin [/W=dir] [/Z=dir] [{*}]: installs the next start-up logo.
// kavrin --help | --version: says how, or which version, and ends.

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "dos/dos_fs.h"
#include "dos/startup.h"
#include "kavrin/driver/host_words.h"
#include "kavrin/driver/logo_steps.h"
#include "kavrin/driver/run_driver.h"
#include "kavrin/platform/host_command_runner.h"
#include "kavrin/platform/host_console.h"
#include "kavrin/platform/host_files.h"
#include "kavrin/platform/host_sound.h"
#include "kavrin/platform/host_turns.h"

namespace {

// The words come as separate arguments; joined with single spaces they give
// the same words, except that spaces typed in a row count as one.
kavrin::Text CommandTail(int argc, char** argv) {
  kavrin::Text tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the platform is set up: these words touch nothing.
  const int answered =
      kavrin::AnswerHostWordsOnStdio(std::vector<std::string>(argv + 1, argv + argc));
  if (answered >= 0) return answered;
  try {
    const kavrin::ProgramStart start = kavrin::StartProgram(/*ignore_sigint=*/true);
    const kavrin::DosFileSystem fs = kavrin::DosFileSystem::FromProcess();
    kavrin::HostFiles files(fs);
    kavrin::HostConsole console(STDOUT_FILENO);
    kavrin::HostSound sound(STDIN_FILENO);
    kavrin::HostCommandRunner runner(environ, fs, start.sigint_ignored_at_start);
    kavrin::StayOnThisProcessor();
    kavrin::HostTurns turns(fs);
    kavrin::Services services{files, console, sound, runner, turns};
    kavrin::Printer printer(console);
    kavrin::RunDriver driver(services, printer, CommandTail(argc, argv),
                             kavrin::RealLogoSteps());
    return driver.Run();
  } catch (const std::exception& e) {
    // The platform could not be set up: there is no run to report on.
    std::fprintf(stderr, "kavrin: %s\n", e.what());
    return kavrin::kExitTrapFailed;
  }
}
