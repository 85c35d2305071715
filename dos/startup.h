#pragma once
// The start-up of every program of the project: the standard descriptors,
// the break key, SIGPIPE, SIGXFSZ and the environment through which the programs
// find each other.

#include <signal.h>
#include <spawn.h>

#include <functional>
#include <optional>
#include <string>

namespace kavrin {

// Whether SIGINT is ignored right now: at start-up, the setting the program
// was started with.
bool SigintIgnored();

// Pure: the folder that holds the project's programs. The executable's own
// folder when it holds the interpreter (the build tree, or everything in one
// folder), else <exe_dir>/../<libexec> (an installed tree; libexec may also
// be absolute). Empty when exe_dir is empty (unknown).
std::string ChooseProgramFolder(
    const std::string& exe_dir, const std::string& libexec,
    const std::function<bool(const std::string& folder)>& holds_interpreter);

// Pure: PATH with folder in front and nowhere else; an unset or empty PATH
// becomes folder alone.
std::string PathWithFolderFirst(const std::optional<std::string>& path,
                                const std::string& folder);

// The folder of this process's executable, symlinks resolved; "" when the
// host cannot tell.
std::string ExecutableFolder();

// The value of the first entry of envp that begins exactly with "COMSPEC=";
// later duplicates and other spellings do not count.
std::optional<std::string> FindComspec(char* const* envp);

// COMSPEC set to <folder>/kvcmd when the environment has none; folder put at
// the front of PATH. An empty folder changes nothing.
void PrepareEnvironment(const std::string& program_folder);

// StartProgram ignores SIGPIPE and SIGXFSZ for the program's own writes (a
// write error instead of death). Every program a program of the project
// starts gets them back at their defaults.

// posix_spawn attributes that give the started program those defaults,
// and SIGINT's too when sigint_too. own_process_group puts it in a process
// group of its own, where a terminal's Ctrl-C and hang-up do not reach it.
class SpawnSignalDefaults {
 public:
  explicit SpawnSignalDefaults(bool sigint_too = false, bool own_process_group = false);
  ~SpawnSignalDefaults();
  SpawnSignalDefaults(const SpawnSignalDefaults&) = delete;
  SpawnSignalDefaults& operator=(const SpawnSignalDefaults&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};
// Gives them their defaults, just before this process becomes another
// program (exec).
void RestoreSignalsIgnoredForOwnWrites();

struct ProgramStart {
  bool sigint_ignored_at_start;
  std::string program_folder;
};

// The first call of every program: points closed standard descriptors at
// /dev/null, ignores SIGPIPE and SIGXFSZ, records the SIGINT setting, ignores SIGINT
// when asked, and prepares the environment.
ProgramStart StartProgram(bool ignore_sigint);

// For a program that ignores the break key from its first instruction on:
// called from its .preinit_array entry, which the C library runs before
// any initializer; ignores SIGINT and says whether it was ignored already.
bool IgnoreSigintNow();
// StartProgram for such a program, which keeps SIGINT ignored: what
// IgnoreSigintNow found is recorded as the setting it started with.
ProgramStart StartProgramWithSigintIgnored(bool sigint_ignored_at_start);

}  // namespace kavrin
