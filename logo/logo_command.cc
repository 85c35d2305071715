#include "logo/logo_command.h"

#include <cctype>
#include <charconv>
#include <memory>

#include "dos/file_error.h"
#include "image/image_drive.h"
#include "kavrin/platform/host_turns.h"
#include "kavrin/run/installation_files.h"
#include "kavrin/version.h"
#include "logo/logo_budget.h"
#include "logo/make_settings.h"

namespace kavrin {
namespace {

constexpr std::string_view kProgram = "kavrin-logo";

// Options every command takes.
constexpr OptionSpec kCommonOptions[] = {
    {"windows", 'w', "DIR", "the Windows folder, a DOS path (default \\WINDOWS\\)"},
    {"logos", 'z', "DIR", "the folder of RLE.ZIP, a DOS path (default \\WINDOWS\\RLE\\)"},
    {"budget", '\0', "BYTES", "the largest logo in bytes (default: what kavrin takes and WIN.COM holds)"},
    {"help", 'h', "", "show this help and exit"},
};

std::vector<OptionSpec> SpecsOf(const LogoCommand& command) {
  std::vector<OptionSpec> specs(command.options.begin(), command.options.end());
  if (command.makes_logos) specs.insert(specs.end(), std::begin(kMakeOptions), std::end(kMakeOptions));
  specs.insert(specs.end(), std::begin(kCommonOptions), std::end(kCommonOptions));
  return specs;
}

const LogoCommand* Find(std::string_view name) {
  for (const LogoCommand& command : LogoCommands())
    if (command.name == name) return &command;
  return nullptr;
}

std::string ProgramHelp() {
  std::string text = std::string("Usage: ") + std::string(kProgram) +
                     " COMMAND [OPTION]... [ARGUMENT]...\n"
                     "Makes, lists, previews, adds, removes and chooses the start-up logos that "
                     "kavrin rotates.\n\nCommands:\n";
  for (const LogoCommand& c : LogoCommands()) {
    const std::string head = std::string(c.name) + " " + std::string(c.operands);
    text += "  " + head + std::string(head.size() < 22 ? 22 - head.size() : 1, ' ') +
            std::string(c.summary) + "\n";
  }
  text += "\n" + OptionsHelp(kCommonOptions) +
          "\nDrive C: is the current folder unless DOSDRIVE_C names another; DOSDRIVE_<letter>\n"
          "maps other drives. `kavrin-logo COMMAND --help' tells more; see kavrin-logo(1).\n"
          "Exit status: 0 done, 1 failed (or check found a fault), 2 a wrong command line.\n";
  return text;
}

std::string CommandHelp(const LogoCommand& c) {
  std::string summary(c.summary);
  if (!summary.empty()) summary[0] = static_cast<char>(std::toupper(summary[0]));
  std::string text = std::string("Usage: ") + std::string(kProgram) + " " + std::string(c.name) +
                     " [OPTION]..." + (c.operands.empty() ? "" : " " + std::string(c.operands)) +
                     "\n" + summary + ".\n";
  if (!c.details.empty()) text += "\n" + std::string(c.details);
  return text + "\n" + OptionsHelp(SpecsOf(c));
}

int Usage(const LogoContext& context, const std::string& message, std::string_view command) {
  context.err << kProgram << ": " << message << "\n"
              << "Try '" << kProgram << (command.empty() ? "" : " ") << command
              << " --help' for more information.\n";
  return kExitUsage;
}

bool WrongCount(const LogoCommand& c, size_t n) {
  return static_cast<int>(n) < c.min_operands ||
         (c.max_operands >= 0 && static_cast<int>(n) > c.max_operands);
}

// The turn a kavrin run takes too, on the Windows and the logo folder and
// on RLE.ZIP.
void TakeTurn(HostTurns& turns, const Installation& installation) {
  try {
    turns.Take({installation.settings().WindowsDir, installation.settings().LogoDir},
               {installation.settings().LogoDir + "RLE.ZIP"});
  } catch (const DosError& e) {
    if (e.code() != dos::kPermissionDenied) throw;
    throw LogoError(installation.settings().WindowsDir + " and " + installation.settings().LogoDir +
                    ": another kavrin or kavrin-logo kept them busy for " +
                    std::to_string(kTurnWaitBound.count() / 1000) + " s; nothing changed");
  }
}

int RunCommand(const LogoContext& context, const LogoCommand& command,
               std::span<const std::string> args) {
  const std::vector<OptionSpec> specs = SpecsOf(command);
  const ParsedOptions options = ParseOptions(specs, args);
  if (!options.error.empty()) return Usage(context, options.error, command.name);
  if (options.Has("help")) {
    context.out << CommandHelp(command);
    return kExitOk;
  }
  if (WrongCount(command, options.operands.size())) {
    return Usage(context, std::string(command.name) + ": " +
                              (options.operands.size() < size_t(command.min_operands)
                                   ? "missing " + std::string(command.operands)
                                   : "too many arguments"),
                 command.name);
  }
  if (options.Has("budget")) {
    const std::string value = options.Value("budget");
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || n == 0) {
      return Usage(context, "--budget wants a number of bytes above 0, not '" + value + "'",
                   command.name);
    }
  }
  try {
    const Settings settings = FolderSettings(options.Value("windows"), options.Value("logos"));
    // Drive C: in a disk image: the command works on a folder standing in
    // for it, and what it changed goes back at the end.
    const std::unique_ptr<ImageDrive> image = OpenImageDrive(context.fs, InstallationFiles(settings));
    const DosFileSystem fs = image ? image->FileSystem(context.fs) : context.fs;
    const Installation installation(fs, settings,
                                    image ? ImageSpecOf(context.fs.drives().Root('C'))->path : "");
    HostTurns turns(fs);
    if (command.changes) TakeTurn(turns, installation);
    const int status = command.run(context, Invocation{options, installation});
    if (image) image->WriteBack();
    return status;
  } catch (const std::invalid_argument& e) {
    return Usage(context, e.what(), command.name);
  } catch (const DosError& e) {
    context.err << kProgram << ": " << command.name << ": " << DosErrorName(e.code()) << "\n";
  } catch (const FileError& e) {
    // The installation's files go by their DOS paths; a file the user gave
    // by its host path needs no other.
    const bool dos_path = e.dos_name().find('\\') != std::string::npos;
    context.err << kProgram << ": " << (dos_path ? e.TellingHostPath(context.fs) : e.what())
                << "\n";
  } catch (const std::runtime_error& e) {  // LogoError, MakeError: they name the file
    context.err << kProgram << ": " << e.what() << "\n";
  }
  return kExitFailed;
}

}  // namespace

uint64_t BudgetOf(const Invocation& invocation) {
  std::optional<uint64_t> given;
  if (invocation.options.Has("budget")) given = std::stoull(invocation.options.Value("budget"));
  return LogoBudget(given, invocation.installation.PiecesBytes());
}

int RunLogoTool(const LogoContext& context, const std::vector<std::string>& args) {
  if (args.empty()) return Usage(context, "no command given", "");
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || first == "help") {
    context.out << ProgramHelp();
    return kExitOk;
  }
  if (first == "--version") {
    context.out << kProgram << " " << kVersion << "\n";
    return kExitOk;
  }
  const LogoCommand* command = Find(first);
  if (command == nullptr) return Usage(context, "unknown command '" + first + "'", "");
  return RunCommand(context, *command, std::span(args).subspan(1));
}

}  // namespace kavrin
