#pragma once
// Programs outside the interpreter: found through PATH, run and waited for.

#include <sys/types.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_fs.h"
#include "dos/text.h"

namespace kavrin {

struct StandardFds {
  int in = 0;
  int out = 1;
  int err = 2;
};

// A program this executable holds beside the interpreter, under the file
// name it is installed as (a link to the executable).
struct HeldProgram {
  std::string_view name;
  // Its main. fs is the DOS file system of the interpreter it runs inside,
  // which has made the program's start (descriptors, signals, environment);
  // nullptr when it was started as a program of its own.
  int (*entry)(int argc, char** argv, const DosFileSystem* fs);
};

// Pure: the entry of table named by host_path's file name, without regard
// to case and with or without .COM or .EXE; nullptr when none is.
const HeldProgram* HeldProgramFor(std::span<const HeldProgram> table,
                                  std::string_view host_path);

// A file as the host identifies it, whatever name reaches it.
struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId&) const = default;
};

// The programs this executable holds, and its own file: a program found
// through PATH runs inside this process only when it is that very file.
struct HeldPrograms {
  std::span<const HeldProgram> table;
  // Its own file, asked only when a held program is about to run.
  std::optional<FileId> (*self)() = nullptr;
  const DosFileSystem* fs = nullptr;  // handed to them; must outlive the ExternalPrograms
};

class ExternalPrograms {
 public:
  // path_list: PATH's value, host folders separated by ':'. envp: the
  // environment the programs get; held programs run inside only while it
  // is this process's own (environ).
  ExternalPrograms(std::string path_list, char** envp, HeldPrograms held = {});

  // The host file a command word names: the first PATH folder holding an
  // executable file whose name, without regard to case, is the word with
  // or without .COM or .EXE. An empty PATH entry is skipped, so the current
  // folder is searched only when PATH names it. A word with a drive, a
  // folder or another extension names nothing.
  std::optional<std::string> Find(const Text& word) const;

  // Runs it with arguments as argv[1..] and waits: its exit status, or
  // 128 + the signal that ended it. DosError when it cannot be started.
  int Run(const std::string& host_path, const std::vector<Text>& arguments,
          StandardFds fds) const;
  // Replaces this process with it, fds as its standard ones, as a shell
  // does with the last command of a line: one process less to start and
  // wait for. A held program is not started at all: its main runs here and
  // this process exits with its status. Returns only by throwing DosError,
  // when it cannot be started.
  [[noreturn]] void Replace(const std::string& host_path, const std::vector<Text>& arguments,
                            StandardFds fds) const;

 private:
  // The held program host_path is, when it is this executable's own file.
  const HeldProgram* HeldAt(const std::string& host_path) const;

  std::vector<std::string> folders_;
  // What Find saw of each program it found.
  mutable std::map<std::string, FileId> found_;
  char** envp_;
  HeldPrograms held_;
};

}  // namespace kavrin
