// kavrin [/W=dir] [/Z=dir] [{*}]: installs the next start-up logo.
// kavrin --help | --version: says how, or which version, and ends.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "dos/cp437.h"
#include "dos/dos_fs.h"
#include "dos/startup.h"
#include "image/image_drive.h"
#include "image/image_error.h"
#include "kavrin/driver/command_words.h"
#include "kavrin/driver/host_facts.h"
#include "kavrin/driver/host_words.h"
#include "kavrin/driver/logo_steps.h"
#include "kavrin/driver/run_driver.h"
#include "kavrin/platform/host_command_runner.h"
#include "kavrin/platform/host_console.h"
#include "kavrin/platform/host_files.h"
#include "kavrin/platform/host_sound.h"
#include "kavrin/platform/host_turns.h"
#include "kavrin/run/installation_files.h"

namespace {

// The words come as separate arguments; joined with single spaces they give
// the same words, except that spaces typed in a row count as one. Typed on
// a UTF-8 host, they are taken in code page 437, as the console shows them
// and the host names are seen.
kavrin::Text CommandTail(int argc, char** argv) {
  const bool utf8 = kavrin::HostTextIsUtf8(environ);
  kavrin::Text tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += utf8 ? kavrin::HostTextToCp437(argv[i]) : kavrin::Text(argv[i]);
  }
  return tail;
}

// The folders the words name, for the files an image drive copies out; a
// tail the run itself refuses leaves the defaults.
kavrin::Settings SettingsOf(const kavrin::Text& tail) {
  kavrin::Settings settings;
  kavrin::RunState state;
  try {
    kavrin::ReadCommandLine(tail, settings, state);
  } catch (const std::exception&) {
    return kavrin::Settings();
  }
  return settings;
}

// Whether SIGINT was ignored when the program started, the setting its
// commands get back. Set once, by the first code of the program that runs.
bool sigint_ignored_at_start = false;

// A Ctrl-C in the very first moments must find the break key ignored too:
// the C library calls this before any initializer of the program or of
// the C++ library and before main.
void IgnoreSigintFirst(int, char**, char**) {
  sigint_ignored_at_start = kavrin::IgnoreSigintNow();
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const kIgnoreSigintFirst)(int, char**,
                                                                              char**) =
    IgnoreSigintFirst;

}  // namespace

int main(int argc, char** argv) {
  // Answered before the platform is set up: these words touch nothing.
  const int answered =
      kavrin::AnswerHostWordsOnStdio(std::vector<std::string>(argv + 1, argv + argc));
  if (answered >= 0) return answered;
  try {
    const kavrin::ProgramStart start =
        kavrin::StartProgramWithSigintIgnored(sigint_ignored_at_start);
    const kavrin::DosFileSystem process_fs = kavrin::DosFileSystem::FromProcess();
    const kavrin::Text tail = CommandTail(argc, argv);
    // Drive C: in a disk image: the run works on a folder standing in for
    // it, and what it changed goes back at the end.
    const std::unique_ptr<kavrin::ImageDrive> image =
        kavrin::OpenImageDrive(process_fs, kavrin::InstallationFiles(SettingsOf(tail)));
    // The run makes no folders: each is looked up once until a command has run.
    kavrin::DosFileSystem fs = image ? image->FileSystem(process_fs) : process_fs;
    fs.RememberFolders();
    kavrin::HostFiles files(fs);
    kavrin::HostConsole console(STDOUT_FILENO);
    // Without the programs' folder there is no player: the bell stands in.
    kavrin::HostSound sound(STDIN_FILENO, start.program_folder.empty()
                                              ? std::string()
                                              : start.program_folder + "/kavrin-tone");
    kavrin::HostCommandRunner runner(environ, fs, start.sigint_ignored_at_start);
    kavrin::StayOnThisProcessor();
    kavrin::HostTurns turns(fs);
    kavrin::Services services{files, console, sound, runner, turns};
    kavrin::Printer printer(console);
    kavrin::RunDriver driver(services, printer, tail, kavrin::RealLogoSteps());
    const int status = driver.Run();
    // The report keeps its own words; what it stands for on this host
    // (folders, the host's refusal) goes beside it. On a disk image the
    // folders are the run's own copies, which say nothing to the user.
    if (driver.failure() && !image) {
      console.Flush();
      const kavrin::HostFacts facts = kavrin::GatherHostFacts(
          fs, driver.settings(), *driver.failure(), std::getenv("DOSDRIVE_C") != nullptr);
      std::fprintf(stderr, "kavrin: %s\n",
                   kavrin::FailureReason(*driver.failure(), driver.settings(), facts).c_str());
    }
    if (image) image->WriteBack();
    return status;
  } catch (const kavrin::ImageError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "kavrin: %s\n", e.what());
    return kavrin::kExitTrapFailed;
  } catch (const std::exception& e) {
    // The platform could not be set up: there is no run to report on.
    std::fprintf(stderr, "kavrin: %s\n", e.what());
    return kavrin::kExitTrapFailed;
  }
}
