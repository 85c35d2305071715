#pragma once
// Steps 50 to 150: the Windows pieces must exist, and WIN.COM is saved as
// WINCOM.SAV the first time. A missing piece is not reported here: the
// failure of the test reaches the error trap with the step's number.

#include "kavrin/platform/console.h"
#include "kavrin/platform/services.h"
#include "kavrin/run/run_state.h"
#include "kavrin/run/settings.h"

namespace kavrin {

// Opens dos_path for input as file number 1 and closes it at once.
void TestOpen(const Text& dos_path, Files& files);

// Step 50 "system\win.cnf", then step 75 "system\vgalogo.lgo".
void TestLoaderAndLogoCode(const Settings& settings, RunState& state, Files& files);
// Step 100 "wincom.sav": sets BackupExists when it opens.
void TestBackup(const Settings& settings, RunState& state, Files& files);
// Step 125 "win.com".
void TestWinCom(const Settings& settings, RunState& state, Files& files);
// Step 150: an empty line, the notice (quiet mode too) and the copy command,
// whose outcome is not examined; before it 75 when "wincom.sav" is a
// dangling link or read-only, as the copy would fail without a word.
void SaveBackup(const Settings& settings, RunState& state, Services& services,
                Printer& printer);

}  // namespace kavrin
