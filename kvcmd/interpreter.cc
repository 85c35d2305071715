#include "kvcmd/interpreter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "dos/host_open.h"
#include "kvcmd/command_table.h"
#include "kvcmd/line_parser.h"
#include "kvcmd/streams.h"

namespace kavrin {
namespace {

struct Step {
  std::optional<BuiltinMatch> builtin;
  std::string program;  // host path, when not a built-in
  std::vector<Text> arguments;
};

// A failing open reported with the file's DOS name; an empty UniqueFd then.
UniqueFd OpenRedirection(const DosFileSystem& fs, const Text& name, bool output,
                         bool append, Output& err) {
  try {
    // A file to write is looked for among the names of its folder, which
    // then tell whether it is there: a new one is made with one open.
    std::optional<FolderNames> names;
    const std::string host =
        output ? fs.PathForWrite(name, names)
               : (fs.IsNullDevice(name) ? "/dev/null" : fs.FindExisting(name));
    const bool missing = names && !names->Holds(host.substr(host.rfind('/') + 1));
    const int flags = output ? O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC) |
                                   (missing ? O_EXCL : 0)
                             : O_RDONLY;
    return UniqueFd(
        OpenPlainFile(host, flags, output ? HostOp::kOpenWrite : HostOp::kOpenRead));
  } catch (const DosError& e) {
    WriteLine(err, FileErrorMessage(output ? "Create" : "Read", name, e, fs.HostPathOf(name)));
    return UniqueFd();
  }
}

// Where one element's output waits for the next: in memory, never named,
// so nothing is left behind whatever happens.
UniqueFd PipeFile() {
  UniqueFd fd(::memfd_create("kvcmd-pipe", MFD_CLOEXEC));
  if (!fd) ThrowErrno(errno, HostOp::kOpenWrite);
  return fd;
}

// Runs one element; a program's exit status goes to status.
void RunStep(const Step& step, const DosFileSystem& fs,
             const ExternalPrograms& programs, StandardFds fds,
             const Text& out_name, bool replace, int& status) {
  FdOutput out(fds.out), err(fds.err);
  if (step.builtin) {
    try {
      step.builtin->builtin->run(step.builtin->tail, {fs, out, err});
    } catch (const OutputError& e) {
      WriteLine(err, FileErrorMessage("Write", out_name, e, fs.HostPathOf(out_name)));
    }
    return;
  }
  try {
    if (replace) programs.Replace(step.program, step.arguments, fds);
    status = programs.Run(step.program, step.arguments, fds);
  } catch (const DosError& e) {
    WriteLine(err, FileErrorMessage("Run", step.program, e));
    status = 1;
  }
  // It may have made, renamed or removed folders the line goes through
  // next, and it has ended before the line goes on.
  fs.ForgetFolders();
}

// Every element's command, or nullopt (reported) when one is not found.
std::optional<std::vector<Step>> FindSteps(const CommandLine& line,
                                           const ExternalPrograms& programs,
                                           Output& err) {
  std::vector<Step> steps;
  for (const Text& element : line.elements) {
    const CommandWord command = SplitCommandWord(element);
    Step step{FindBuiltin(command), "", {}};
    if (!step.builtin) {
      const auto program = programs.Find(command.word);
      if (!program) {
        WriteLine(err, "Bad command or file name");
        return std::nullopt;
      }
      step.program = *program;
      step.arguments = SplitArguments(command.tail);
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

// Runs the elements in turn; fds.out and out_name belong to the last one.
int RunSteps(const std::vector<Step>& steps, const DosFileSystem& fs,
             const ExternalPrograms& programs, StandardFds fds,
             const Text& out_name, bool replace_last) {
  int status = 0;
  UniqueFd carried;  // the previous element's output, read by this one
  int in = fds.in;
  for (size_t i = 0; i < steps.size(); ++i) {
    const bool last = i + 1 == steps.size();
    UniqueFd pipe = last ? UniqueFd() : PipeFile();
    RunStep(steps[i], fs, programs, {in, last ? fds.out : pipe.get(), fds.err},
            last ? out_name : Text("standard output"), last && replace_last, status);
    if (!last) {
      ::lseek(pipe.get(), 0, SEEK_SET);
      carried = std::move(pipe);
      in = carried.get();
    }
  }
  return status;
}

}  // namespace

int Interpreter::Run(const Text& text) const {
  FdOutput err(fds_.err);
  const std::optional<CommandLine> line = ParseCommandLine(text);
  if (!line) {
    WriteLine(err, "Syntax error");
    return 1;
  }
  const auto steps = FindSteps(*line, programs_, err);
  if (!steps) return 1;
  if (steps->empty()) return 0;

  const Redirections& r = line->redirections;
  UniqueFd input, output;
  if (r.input && !(input = OpenRedirection(fs_, *r.input, false, false, err)))
    return 1;
  if (r.output && !(output = OpenRedirection(fs_, *r.output, true, r.append, err)))
    return 1;
  const Text out_name = r.output ? *r.output : Text("standard output");
  const StandardFds fds{input ? input.get() : fds_.in,
                        output ? output.get() : fds_.out, fds_.err};
  return RunSteps(*steps, fs_, programs_, fds, out_name, last_ == LastProgram::kReplace);
}

}  // namespace kavrin
