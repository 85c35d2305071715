#pragma once
// Recording the choice, extracting the picture and rebuilding WIN.COM.

#include "kavrin/platform/console.h"
#include "kavrin/platform/services.h"
#include "kavrin/run/run_state.h"
#include "kavrin/run/settings.h"

namespace kavrin {

// The three command lines, each checked for its length before anything is
// done (5), then the deletion of the extracted picture from the current
// directory. The caller ends the run with FinishRun.
// Before them: 75 or 70 when WIN.COM or RLE.ZIP could not be replaced
// (ReplaceRefusal), nothing changed; a leftover of an interrupted run under
// the comment's name is deleted (PictureSpot). After the comment: 57 when it
// is not in the archive (CheckRecordedComment), WIN.COM as it was; a file in
// the way under the picture's name is named on the console and is 75.
// Before the rebuild: a picture that is not a logo is deleted and is 5
// (CheckPicture).
void InstallLogo(const Text& name, const Settings& settings, const RunState& state,
                 Services& services, Printer& printer);

}  // namespace kavrin
