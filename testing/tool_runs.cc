#include "testing/tool_runs.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kavrin::testing {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Run Shell(const std::string& folder, const std::string& command, const std::string& input) {
  // The streams go through files of a folder of their own, so that they
  // never show up among the files a test looks at.
  const TempFolder streams;
  std::ofstream(streams.Path("in"), std::ios::binary) << input;
  const std::string line = "cd " + Quote(folder) + " && (" + command + ") <" +
                           Quote(streams.Path("in")) + " >" + Quote(streams.Path("out")) + " 2>" +
                           Quote(streams.Path("err"));
  const int raw = std::system(line.c_str());
  Run run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = Slurp(streams.Path("out"));
  run.err = Slurp(streams.Path("err"));
  return run;
}

Run Tool(const std::string& folder, const std::string& tool, const std::vector<std::string>& args,
         const std::string& input, const std::string& drive_c) {
  // The C locale: host names are then taken byte for byte, whatever the
  // session running the tests uses.
  std::string command = drive_c.empty() ? "env -u DOSDRIVE_C LC_ALL=C "
                                        : "env LC_ALL=C DOSDRIVE_C=" + Quote(drive_c) + " ";
  command += Quote(std::string(KAVRIN_BIN_DIR) + "/" + tool);
  for (const std::string& arg : args) command += " " + Quote(arg);
  return Shell(folder, command, input);
}

Run Python(const std::string& folder, const std::string& program) {
  return Shell(folder, "python3 -", program);
}

}  // namespace kavrin::testing
