// One executable, three programs: kvcmd, and the archive tools pkzip and
// pkunzip, installed as links to it. The name it is started under picks
// the program; any other name is the interpreter's (COMSPEC may name a
// link of the user's own). When a command line ends with one of the
// tools, the interpreter runs it in its own process (see
// ExternalPrograms::Replace) rather than starting the C library again.
//
// kvcmd /C <text>: carries out one command line, as DOS's command
// interpreter does when started with /C.

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "archive/tool_mains.h"
#include "dos/dos_fs.h"
#include "dos/startup.h"
#include "kvcmd/external_program.h"
#include "kvcmd/interpreter.h"

namespace kavrin {
namespace {

int InterpreterMain(int argc, char** argv, const DosFileSystem* fs);

constexpr HeldProgram kPrograms[] = {
    {"kvcmd", &InterpreterMain},
    {"pkzip", &PkzipMain},
    {"pkunzip", &PkunzipMain},
};

std::optional<FileId> OwnFile() {
  struct stat st;
  if (::stat("/proc/self/exe", &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

int InterpreterMain(int argc, char** argv, const DosFileSystem*) {
  // By hand as under the utility, the archive tools beside us come first;
  // the break key keeps the setting we were started with.
  StartProgram(/*ignore_sigint=*/false);
  if (argc < 2 || UpperCase(argv[1]) != "/C") {
    std::fputs("Usage: kvcmd /C <command line>\r\n", stderr);
    return 1;
  }
  Text text;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) text += ' ';
    text += argv[i];
  }
  try {
    // One command line: the folders it goes through are looked up once.
    DosFileSystem fs = DosFileSystem::FromProcess();
    fs.RememberFolders();
    const char* path = std::getenv("PATH");
    const ExternalPrograms programs(path ? path : "", environ, {kPrograms, &OwnFile, &fs});
    return Interpreter(fs, programs, {}, Interpreter::LastProgram::kReplace).Run(text);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvcmd: %s\r\n", e.what());
    return 1;
  }
}

}  // namespace
}  // namespace kavrin

int main(int argc, char** argv) {
  // A run's programs live for milliseconds: memory freed back to the system
  // and asked for again (the listing of a large archive grows by doubling)
  // would cost a page fault for every page each time.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  const kavrin::HeldProgram* program =
      kavrin::HeldProgramFor(kavrin::kPrograms, argc > 0 ? argv[0] : "");
  return (program ? program->entry : &kavrin::InterpreterMain)(argc, argv, nullptr);
}
