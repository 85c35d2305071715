#pragma once
// Tests only: a temporary drive C: and the context a built-in runs in,
// its output and errors collected.

#include "kvcmd/builtin_context.h"
#include "testing/temp_drive.h"

namespace kavrin {

class CommandTestDrive {
 public:
  CommandTestDrive() : fs_(Drives(drive_.root())) {}

  // Runs a built-in with the tail as it follows the command's name.
  void Run(BuiltinRun command, const Text& tail) {
    out_ = StringOutput();
    err_ = StringOutput();
    command(tail, BuiltinContext{fs_, out_, err_});
  }
  const testing::TempDrive& drive() const { return drive_; }
  const DosFileSystem& fs() const { return fs_; }
  const std::string& out() const { return out_.text(); }
  // With the drive's host folder written as $C, as messages give host paths.
  std::string err() const { return testing::WithDriveAs$C(err_.text(), drive_.root()); }

 private:
  static DriveMap Drives(const std::string& root) {
    DriveMap drives;
    drives.Map('C', root);
    return drives;
  }

  testing::TempDrive drive_;
  DosFileSystem fs_;
  StringOutput out_;
  StringOutput err_;
};

}  // namespace kavrin
