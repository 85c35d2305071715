// kavrin-logo make IMAGE [-o NAME.RLE]: a logo from any picture file.

#include <filesystem>
#include <system_error>

#include "dos/file_error.h"
#include "logo/host_file.h"
#include "logo/logo_command.h"
#include "logo/logo_commands.h"
#include "logo/make_settings.h"

namespace kavrin {

// Whether a host file lies in the DOS current directory, where kavrin
// extracts the picture it installs: a file there under that picture's name
// is the user's, and stops the run.
bool InDosCurrentDirectory(const DosFileSystem& fs, const std::string& host_file) {
  std::error_code error;
  try {
    const std::filesystem::path folder =
        std::filesystem::absolute(host_file, error).parent_path();
    return std::filesystem::equivalent(folder, fs.FindExisting(fs.CurrentDirectory()), error);
  } catch (const DosError&) {
    return false;
  }
}

namespace {

// The logo never goes over the picture it is made of (by any name), and
// over another file only when asked; said before the seconds of making.
void CheckOutput(const std::string& image, const std::string& output, bool force) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(output, error))) return;
  if (std::filesystem::equivalent(image, output, error)) {
    throw LogoError(output + ": is the picture the logo is made of; give -o another file");
  }
  if (!force) throw LogoError(output + ": already there; give --force to replace it, or -o another file");
}

}  // namespace

int RunMake(const LogoContext& context, const Invocation& invocation) {
  const std::string& image = invocation.options.operands[0];
  const MakeOptions options = MakeOptionsFrom(invocation.options, BudgetOf(invocation));
  std::string output = invocation.options.Value("output");
  if (output.empty()) output = LogoNameFor(image);
  if (output.empty()) throw LogoError(image + ": no DOS name can be made of its name; give -o NAME.RLE");
  CheckOutput(image, output, invocation.options.Has("force"));
  const MadeLogo made = MakeLogo(image, options);
  Naming("writing", output, [&] {
    ReplaceHostFile(output, {reinterpret_cast<const char*>(made.bytes.data()), made.bytes.size()});
  });
  if (!made.note.empty()) context.err << "kavrin-logo: " << image << ": " << made.note << "\n";
  context.out << output << ": " << ReportLine(made.report) << "\n";
  const Installation& installation = invocation.installation;
  const bool kavrin_runs_here = installation.HasArchive() || installation.PiecesBytes();
  if (kavrin_runs_here && InDosCurrentDirectory(context.fs, output)) {
    context.err << "kavrin-logo: warning: " << output
                << " is in the folder kavrin runs from, where a run that installs that name"
                   " stops with it in the way; write it elsewhere with -o, or use kavrin-logo add "
                << image << ", which leaves no file behind\n";
  }
  return kExitOk;
}

}  // namespace kavrin
