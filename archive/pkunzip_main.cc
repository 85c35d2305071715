// pkunzip: "-v ARCHIVE" lists the archive; "ARCHIVE [NAME...]" extracts the
// named members (all without names) into the DOS current directory.

#include "archive/extract.h"
#include "archive/listing.h"
#include "archive/tool_mains.h"
#include "archive/tool_options.h"
#include "archive/zip_reader.h"
#include "dos/dos_error.h"
#include "dos/file_error.h"

namespace kavrin {
namespace {

constexpr char kTool[] = "PKUNZIP";

// The archive, read as it stands when something is in the way of its
// recovery, which is told on the error stream.
void Tell(const ToolContext& context, const ZipReader& reader) {
  if (const std::string notice = reader.notice(); !notice.empty()) {
    context.err << kTool << ": " << notice << "\n";
  }
}

int List(const ToolContext& context, const ArchiveRef& archive, const std::vector<Text>&) {
  const ZipReader reader(archive.host_path, archive.dos_path, ZipReader::Directory::kWalked);
  Tell(context, reader);
  const Text line = ArchiveLine(archive.shown_name, reader.Comment(), reader.has_comment());
  WriteListing(
      line, reader.size(), [&](size_t i) { return reader.Stored(i); },
      [&](std::string_view piece) { context.out << piece; });
  if (const int error = context.out.Flush(); error != 0) {
    throw FileError("listing", archive.dos_path,
                    "cannot write the listing: " +
                        DosErrorName(DosCodeFromErrno(error, HostOp::kWrite)));
  }
  return 0;
}

int Extract(const ToolContext& context, const ArchiveRef& archive, const std::vector<Text>& names) {
  const ZipReader reader(archive.host_path, archive.dos_path, ZipReader::Directory::kWalked);
  Tell(context, reader);
  Extractor extractor(context.fs, kTool, context.out, context.err);
  return extractor.Extract(reader, names) == 0 ? 0 : 1;
}

constexpr Command kCommands[] = {
    {"-v", &List, true},
    {"", &Extract, true},
};

}  // namespace

int PkunzipMain(int argc, char** argv, const DosFileSystem* fs) {
  return ToolMain(kTool, "pkunzip [-v] ARCHIVE [NAME...]", kCommands, argc, argv, fs);
}

}  // namespace kavrin
