#pragma once
// Tests: the recording fakes of every platform service, bundled as a run
// sees them, with the run's one printer.

#include "platform/fake_command_runner.h"
#include "platform/fake_console.h"
#include "platform/fake_files.h"
#include "platform/fake_sound.h"
#include "platform/services.h"

namespace kavrin {

struct FakePlatform {
  FakeFiles files;
  FakeConsole console;
  FakeSound sound;
  FakeCommandRunner runner;
  Services services{files, console, sound, runner};
  Printer printer{console};
};

}  // namespace kavrin
