#pragma once
// The shutdown: removes the listing file "TEMP.$$$" of the current
// directory. The run ends once it returns; its exit code is 0.

#include "kavrin/platform/files.h"
#include "kavrin/run/run_state.h"

namespace kavrin {

// A separate routine (step 16000). Closes every open file first, so that a
// failure that struck with the listing still open for reading does not make
// the shutdown fail with 55; then the lowest free file number, "TEMP.$$$"
// opened for output (created or emptied), closed and deleted. A link or
// anything but a plain read-write file under that name is left as it is:
// the step that met it has reported it.
void FinishRun(RunState& state, Files& files);

}  // namespace kavrin
