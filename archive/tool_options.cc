#include "archive/tool_options.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "archive/member_names.h"
#include "dos/file_error.h"
#include "dos/startup.h"

namespace kavrin {
namespace {

bool IsOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

const Command* Select(std::span<const Command> table, std::string_view option) {
  for (const Command& command : table) {
    if (UpperCase(Text(command.option)) == UpperCase(Text(option))) return &command;
  }
  return nullptr;
}

Text FileNameOf(const Text& dos_path) {
  const size_t cut = dos_path.find_last_of("\\/:");
  return dos_path.substr(cut == Text::npos ? 0 : cut + 1);
}

ArchiveRef Resolve(const Text& dos_name, std::string (DosFileSystem::*find)(const Text&) const,
                   const DosFileSystem& fs) {
  ArchiveRef ref;
  ref.dos_path = WithZipExtension(dos_name);
  // Only the file name: a dash in a folder name must never look like the
  // listing's comment separator.
  ref.shown_name = CutTo83(UpperCase(FileNameOf(ref.dos_path)));
  ref.host_path = Naming("opening", ref.dos_path, [&] { return (fs.*find)(ref.dos_path); });
  return ref;
}

}  // namespace

ArchiveRef FindArchive(const DosFileSystem& fs, const Text& dos_name) {
  return Resolve(dos_name, &DosFileSystem::FindExisting, fs);
}

ArchiveRef ArchiveForWrite(const DosFileSystem& fs, const Text& dos_name) {
  return Resolve(dos_name, &DosFileSystem::PathForWrite, fs);
}

int RunTool(std::string_view tool, std::string_view usage, std::span<const Command> table,
            const std::vector<std::string>& args, const ToolContext& context) {
  const bool has_option = !args.empty() && IsOption(args[0]);
  const Command* command = Select(table, has_option ? std::string_view(args[0]) : "");
  const size_t archive_at = has_option ? 1 : 0;
  if (command == nullptr || args.size() <= archive_at) {
    context.err << tool << ": "
                << (command == nullptr && has_option ? "unknown option " + args[0] + "\n" : "")
                << "usage: " << usage << "\n";
    return 2;
  }
  std::optional<ArchiveRef> archive;
  try {
    archive = command->archive_exists ? FindArchive(context.fs, args[archive_at])
                                      : ArchiveForWrite(context.fs, args[archive_at]);
    const std::vector<Text> operands(args.begin() + archive_at + 1, args.end());
    return command->run(context, *archive, operands);
  } catch (const FileError& e) {
    // The archive's own faults (not a ZIP archive, a journal in the way)
    // name it by the DOS path it was given; its host path is known.
    const bool about_archive = archive && e.dos_name() == archive->dos_path;
    context.err << tool << ": "
                << (about_archive ? e.TellingHostPath(archive->host_path)
                                  : e.TellingHostPath(context.fs))
                << "\n";
  } catch (const DosError& e) {
    context.err << tool << ": " << args[archive_at] << ": " << DosErrorReason(e) << "\n";
  }
  return 1;
}

int ToolMain(std::string_view tool, std::string_view usage, std::span<const Command> table,
             int argc, char** argv, const DosFileSystem* fs) {
  // Without TZ, each mktime looks at /etc/localtime again, and libzip makes
  // one for every header it reads; naming that same zone once keeps the
  // meaning and saves a system call per header.
  if (getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
  try {
    // The same start-up as every program of the project, so that the tools
    // see the environment the others see; inside the interpreter, its own.
    std::optional<DosFileSystem> own;
    if (fs == nullptr) {
      StartProgram(/*ignore_sigint=*/false);
      fs = &own.emplace(DosFileSystem::FromProcess());
    }
    ToolOutput out(STDOUT_FILENO, ToolOutput::Mode::kBuffered);
    ToolOutput err(STDERR_FILENO, ToolOutput::Mode::kUnbuffered);
    const ToolContext context{*fs, STDIN_FILENO, out, err};
    return RunTool(tool, usage, table, std::vector<std::string>(argv + 1, argv + argc), context);
  } catch (const DosError& e) {
    ToolOutput(STDERR_FILENO, ToolOutput::Mode::kUnbuffered)
        << tool << ": " << DosErrorReason(e) << "\n";
    return 1;
  }
}

}  // namespace kavrin
