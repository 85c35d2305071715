#pragma once
// Test support: a temporary host folder that stands in for a DOS drive, and
// running the project's programs in it as a user would.

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace kavrin::testing {

class TempDrive {
 public:
  // A fresh folder under $TMPDIR, removed with everything in it.
  const std::string& root() const { return folder_.path(); }
  std::string Path(const std::string& relative) const { return folder_.Path(relative); }
  // Writes a file (making its folders); relative to the root.
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;  // "" when missing
  bool Exists(const std::string& relative) const;
  // Every entry below the root that is not a folder, by its own relative
  // name (a link is listed as itself, not as what it points to), sorted.
  std::vector<std::string> Files() const;

 private:
  TempFolder folder_;
};

struct RunResult {
  int exit_code = -1;  // 128 + signal when killed
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string cwd{};                         // host folder to run in
  std::map<std::string, std::string> env{};  // set on top of a minimal environment
  std::vector<std::string> unset{};          // removed from it
  std::string input{};                       // standard input
  // kill_signal after this long (0: never), to the program and everything
  // it started (its process group, as a terminal sends Ctrl-C) or to the
  // program alone. SIGKILL to the group: a crash or a power cut as far as
  // the files can tell.
  double kill_after_seconds = 0;
  int kill_signal = SIGKILL;
  bool kill_whole_group = true;
  // As user and group "nobody" (65534), where permissions are the point:
  // root writes through them. Exit code kCannotRunAsNobody when that fails
  // or nobody cannot run argv[0] (see ProgramNobodyCanRun).
  bool as_nobody = false;
  // RLIMIT_FSIZE in bytes, as `ulimit -f` sets it (0: none).
  unsigned long file_size_limit = 0;
};

constexpr int kCannotRunAsNobody = 125;

// Runs argv[0] (a host path) with a minimal environment (PATH=/usr/bin:/bin,
// HOME, LANG=C) plus options.env, and collects its output.
RunResult Run(const std::vector<std::string>& argv, const RunOptions& options);

// A program of the build tree, e.g. Program("kavrin").
std::string Program(const std::string& name);
// The same program copied, with the programs it starts, into a folder of
// $TMPDIR that anyone may enter: the build tree may sit in a folder only
// its owner can (a checkout under /root, a mktemp -d folder).
std::string ProgramNobodyCanRun(const std::string& name);

// Runs a shell command line (for peers such as zip and unzip); its output.
RunResult Shell(const std::string& command_line, const std::string& cwd = "");

// text with every occurrence of root written as "$C": messages that give
// host paths, compared with a fixed text.
std::string WithDriveAs$C(std::string text, const std::string& root);

// Whether a peer program is on the PATH.
bool HaveProgram(const std::string& name);

// size bytes of noise, the same for the same seed: pictures and pieces
// that no compression shrinks.
std::string RandomBytes(size_t size, unsigned seed);

}  // namespace kavrin::testing
