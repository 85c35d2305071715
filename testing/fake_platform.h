#pragma once
// Tests: the recording fakes of every platform service, bundled as a run
// sees them, with the run's one printer.

#include "kavrin/platform/services.h"
#include "testing/fake_command_runner.h"
#include "testing/fake_console.h"
#include "testing/fake_files.h"
#include "testing/fake_sound.h"
#include "testing/fake_turns.h"

namespace kavrin {

struct FakePlatform {
  FakeFiles files;
  FakeConsole console;
  FakeSound sound;
  FakeCommandRunner runner;
  FakeTurns turns;
  Services services{files, console, sound, runner, turns};
  Printer printer{console};
};

}  // namespace kavrin
