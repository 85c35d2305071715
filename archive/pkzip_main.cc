// pkzip: "-z ARCHIVE" sets the archive comment from standard input;
// "-a ARCHIVE FILE..." adds or replaces files; wildcards are expanded here,
// as DOS programs do, so "*.RLE" finds "sunset.rle".

#include "archive/add_files.h"
#include "archive/comment_writer.h"
#include "archive/file_operands.h"
#include "archive/tool_options.h"
#include "dos/fd.h"

namespace kavrin {
namespace {

int SetComment(const ToolContext& context, const ArchiveRef& archive, const std::vector<Text>&) {
  // As before with a stream: what could be read is the comment.
  std::string input;
  (void)ReadAll(context.in, input);
  SetArchiveComment(archive.host_path, archive.dos_path, CommentFromInput(input));
  return 0;
}

int Add(const ToolContext& context, const ArchiveRef& archive, const std::vector<Text>& files) {
  if (files.empty()) {
    context.err << "PKZIP: no files to add to " << archive.dos_path << "\n";
    return 2;
  }
  FileAdder(context.fs).Add(archive.host_path, archive.dos_path, FilesToAdd(context.fs, files));
  return 0;
}

constexpr Command kCommands[] = {
    {"-z", &SetComment, true},
    {"-a", &Add, false},
};

}  // namespace
}  // namespace kavrin

int main(int argc, char** argv) {
  return kavrin::ToolMain("PKZIP", "pkzip -z ARCHIVE < COMMENT | pkzip -a ARCHIVE FILE...",
                          kavrin::kCommands, argc, argv);
}
