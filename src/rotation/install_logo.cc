#include "rotation/install_logo.h"

#include "platform/command_runner.h"

namespace kavrin {

// The comment is written first, so that a run that fails from here on
// still moves the rotation on. The command results are never read; a
// picture that was not extracted shows up as 53 from the deletion.
void InstallLogo(const Text& name, const Settings& settings, Services& services) {
  const Text& w = settings.WindowsDir;
  const Text& z = settings.LogoDir;
  RunCommand("ECHO " + name + " | PKZIP -Z " + z + "RLE > nul", services.console,
             services.runner);
  RunCommand("PKUNZIP " + z + "RLE " + name + " > nul", services.console, services.runner);
  RunCommand("COPY /B " + w + "system\\win.cnf+" + w + "system\\vgalogo.lgo+" + name + " " + w +
                 "WIN.COM > nul",
             services.console, services.runner);
  services.files.Delete(name);
}

}  // namespace kavrin
