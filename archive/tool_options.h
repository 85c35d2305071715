#pragma once
// The command lines of the archive tools: "TOOL [-OPTION] ARCHIVE ARGS...".
// The option, in either case, picks an action from the tool's table; the
// archive name gets ".ZIP" when it has no extension.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/tool_output.h"
#include "dos/dos_fs.h"
#include "dos/text.h"

namespace kavrin {

struct ToolContext {
  const DosFileSystem& fs;
  int in;  // the standard input's descriptor
  ToolOutput& out;
  ToolOutput& err;
};

// The archive an action works on.
struct ArchiveRef {
  std::string host_path;
  Text shown_name;  // its DOS name without folders, as the listing shows it
  Text dos_path;    // as given, ".ZIP" added: what messages name
};
// An existing archive; a DosError (53 when missing) otherwise.
ArchiveRef FindArchive(const DosFileSystem& fs, const Text& dos_name);
// An archive that may yet be created.
ArchiveRef ArchiveForWrite(const DosFileSystem& fs, const Text& dos_name);

// An action gets the archive and the arguments after it; it returns the
// exit code or throws FileError.
struct Command {
  std::string_view option;  // "" for the action taken without an option
  int (*run)(const ToolContext& context, const ArchiveRef& archive,
             const std::vector<Text>& operands);
  bool archive_exists;  // false when the action may create the archive
};

// Runs the command that args (without the program name) select from table.
// Failures are told on context.err after the tool's name: 2 for a command
// line that selects nothing, 1 for a failed action.
int RunTool(std::string_view tool, std::string_view usage, std::span<const Command> table,
            const std::vector<std::string>& args, const ToolContext& context);
// RunTool over this process: its drives, standard descriptors and
// arguments. fs, when given, is the DOS file system of an interpreter the
// tool runs inside, which has made the program's start already.
int ToolMain(std::string_view tool, std::string_view usage, std::span<const Command> table,
             int argc, char** argv, const DosFileSystem* fs = nullptr);

}  // namespace kavrin
