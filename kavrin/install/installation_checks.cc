/*
 * Probes the Windows files by opening them and saves WIN.COM through a copy command. Each step
 * writes its number to the run state before doing anything that can throw, so whoever catches the
 * error can tell which step failed.
 */
#include "kavrin/install/installation_checks.h"

#include "kavrin/platform/file_checks.h"
#include "kavrin/run/basic_text.h"

namespace kavrin {

namespace {
constexpr int kTestChannel = 1;
}

// When Open throws, Close is skipped and the error goes straight to the caller.
void TestOpen(const Text& dos_path, Files& files) {
  files.Open(dos_path, OpenMode::kInput, kTestChannel);
  files.Close(kTestChannel);
}

void TestLoaderAndLogoCode(const Settings& settings, RunState& state, Files& files) {
  state.StepNumber = step::kTestLoader;
  TestOpen(Join(settings.WindowsDir, "system\\win.cnf"), files);
  state.StepNumber = step::kTestLogoCode;
  TestOpen(Join(settings.WindowsDir, "system\\vgalogo.lgo"), files);
}

void TestBackup(const Settings& settings, RunState& state, Files& files) {
  state.StepNumber = step::kTestBackup;
  TestOpen(Join(settings.WindowsDir, "wincom.sav"), files);
  // Reached only when the open succeeded; a missing backup leaves the flag as it was.
  state.BackupExists = true;
}

void TestWinCom(const Settings& settings, RunState& state, Files& files) {
  state.StepNumber = step::kTestWinCom;
  TestOpen(Join(settings.WindowsDir, "win.com"), files);
}

void SaveBackup(const Settings& settings, RunState& state, Services& services,
                Printer& printer) {
  state.StepNumber = step::kBackup;
  const Text& w = settings.WindowsDir;
  printer.PrintLine("");
  printer.PrintLine(Join(Join(Join(Join("Saving ", w), "WIN.COM as "), w),
                         "WINCOM.SAV  --  This is only done once!"));
  // Not through a dangling link at WINCOM.SAV, nor onto a read-only one
  // that could not be opened at step 100.
  RefuseToReplace(services.files, Join(w, "wincom.sav"));
  // The fixed parts take 29 characters and the folder counts twice: "\WINDOWS\" gives 29 + 2 * 9 =
  // 47.
  RunCommand(Join(Join(Join(Join("copy ", w), "win.com "), w), "wincom.sav > nul"),
             services.console, services.runner);
}

}  // namespace kavrin
