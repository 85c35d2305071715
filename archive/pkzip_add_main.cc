// pkzip-add: "-a ARCHIVE FILE..." for pkzip, which hands that command line
// over unchanged; wildcards are expanded here, as DOS programs do, so
// "*.RLE" finds "sunset.rle". It opens libzip, which pkzip itself does not.

#include "archive/add_files.h"
#include "archive/file_operands.h"
#include "archive/tool_options.h"

namespace kavrin {
namespace {

int Add(const ToolContext& context, const ArchiveRef& archive, const std::vector<Text>& files) {
  if (files.empty()) {
    context.err << "PKZIP: no files to add to " << archive.dos_path << "\n";
    return 2;
  }
  FileAdder(context.fs).Add(archive.host_path, archive.dos_path, FilesToAdd(context.fs, files));
  return 0;
}

constexpr Command kCommands[] = {
    {"-a", &Add, false},
};

}  // namespace
}  // namespace kavrin

int main(int argc, char** argv) {
  return kavrin::ToolMain("PKZIP", "pkzip -a ARCHIVE FILE...", kavrin::kCommands, argc, argv);
}
