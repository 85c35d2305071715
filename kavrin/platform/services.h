#pragma once
// The platform services a run uses, passed in together.

#include "kavrin/platform/command_runner.h"
#include "kavrin/platform/console.h"
#include "kavrin/platform/files.h"
#include "kavrin/platform/sound.h"
#include "kavrin/platform/turns.h"

namespace kavrin {

struct Services {
  Files& files;
  Console& console;
  Sound& sound;
  CommandRunner& runner;
  Turns& turns;
};

}  // namespace kavrin
