// kavrin-logo restore: WIN.COM as it was before kavrin's first run.

#include "dos/file_error.h"
#include "logo/logo_command.h"
#include "logo/logo_commands.h"

namespace kavrin {

int RunRestore(const LogoContext& context, const Invocation& invocation) {
  const Installation& installation = invocation.installation;
  const Text saved = installation.WindowsFile("WINCOM.SAV");
  std::string bytes;
  try {
    bytes = installation.Read(saved);
  } catch (const FileError& e) {
    throw LogoError(std::string(e.what()) + " (kavrin saves the original WIN.COM there on its first run)");
  }
  installation.Replace(installation.WindowsFile("WIN.COM"), bytes);
  context.out << installation.WindowsFile("WIN.COM") << " is the original again, from " << saved
              << ". The next kavrin run installs a logo again.\n";
  return kExitOk;
}

}  // namespace kavrin
