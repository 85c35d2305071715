#include "kavrin/failure/finish_run.h"

namespace kavrin {

void FinishRun(RunState& state, Files& files) {
  SeparateRoutine routine(state);
  files.CloseAll();
  state.ListingChannel = 0;
  if (ScratchRefusal(files.Examine("TEMP.$$$")) != 0) return;
  // Opening for output creates the file when the listing command never
  // wrote one, so the deletion always finds it.
  const int number = files.FreeFile();
  files.Open("TEMP.$$$", OpenMode::kOutput, number);
  files.Close(number);
  files.Delete("TEMP.$$$");
}

}  // namespace kavrin
