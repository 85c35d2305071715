#pragma once
// Tests: the record command carried out as PKZIP -Z carries it out, on a
// run's FakeFiles: after "ECHO <name> | PKZIP -Z <dir>RLE > nul" the file
// <dir>RLE.ZIP ends in an end record whose comment is <name>.

#include "testing/fake_command_runner.h"
#include "testing/fake_files.h"

namespace kavrin {

void RecordCommentsIn(FakeCommandRunner& runner, FakeFiles& files);

}  // namespace kavrin
