// pkzip: "-z ARCHIVE" sets the archive comment from standard input;
// "-a ARCHIVE FILE..." adds or replaces files. Every run sets the comment,
// so pkzip lives in the interpreter's static executable and opens no shared
// library; adding goes through libzip, which pkzip-add, installed beside
// it, opens.

#include <unistd.h>

#include <cerrno>

#include "archive/comment_writer.h"
#include "archive/tool_mains.h"
#include "archive/tool_options.h"
#include "dos/fd.h"
#include "dos/file_error.h"
#include "dos/startup.h"

namespace kavrin {
namespace {

constexpr char kAdder[] = "pkzip-add";

int SetComment(const ToolContext& context, const ArchiveRef& archive, const std::vector<Text>&) {
  // Input that fails part-way (a closed terminal, a broken pipe) still
  // gives a comment: what could be read.
  std::string input;
  (void)ReadAll(context.in, input);
  SetArchiveComment(archive.host_path, archive.dos_path, CommentFromInput(input));
  return 0;
}

// pkzip-add takes the same command line and says what pkzip -a would say;
// it is looked for only beside pkzip, never through PATH.
int HandToAdder(const ToolContext&, const ArchiveRef& archive, const std::vector<Text>& files) {
  const std::string own_folder = ExecutableFolder();
  if (own_folder.empty()) {
    throw FileError("starting", kAdder, DosError(dos::kFileNotFound));
  }
  const std::string adder = own_folder + "/" + kAdder;
  std::vector<std::string> args = {adder, "-a", archive.dos_path};
  args.insert(args.end(), files.begin(), files.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(adder.c_str(), argv.data());
  throw FileError("starting", adder, DosError(DosCodeFromErrno(errno, HostOp::kOpenRead)));
}

constexpr Command kCommands[] = {
    {"-z", &SetComment, true},
    {"-a", &HandToAdder, false},
};

}  // namespace

int PkzipMain(int argc, char** argv, const DosFileSystem* fs) {
  return ToolMain("PKZIP", "pkzip -z ARCHIVE < COMMENT | pkzip -a ARCHIVE FILE...", kCommands, argc,
                  argv, fs);
}

}  // namespace kavrin
