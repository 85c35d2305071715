#pragma once
// Tests only: running the built tools and their peers (Info-ZIP zip and
// unzip, Python's zipfile) in a scratch folder.

#include <string>
#include <vector>

#include "testing/shell_quote.h"
#include "testing/temp_folder.h"

namespace kavrin::testing {

struct Run {
  int status = -1;  // the exit code, -1 when the program did not exit
  std::string out;
  std::string err;
};

// Runs a shell command in folder; input goes to its standard input.
Run Shell(const std::string& folder, const std::string& command, const std::string& input = "");
// Runs a built tool ("pkzip", "pkunzip") in folder, its current directory;
// drive C: is drive_c, or folder itself when drive_c is empty; the C locale.
Run Tool(const std::string& folder, const std::string& tool, const std::vector<std::string>& args,
         const std::string& input = "", const std::string& drive_c = "");
// Runs a Python 3 program in folder.
Run Python(const std::string& folder, const std::string& program);

}  // namespace kavrin::testing
