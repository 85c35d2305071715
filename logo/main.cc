// kavrin-logo COMMAND [OPTION]... [ARGUMENT]...: makes, lists, previews,
// adds, removes and chooses the logos kavrin rotates.

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "dos/startup.h"
#include "logo/logo_command.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    kavrin::StartProgram(/*ignore_sigint=*/false);
    const kavrin::DosFileSystem fs = kavrin::DosFileSystem::FromProcess();
    // A copy: a library that sets a variable later (libvips does) may move
    // environ's array, and the terminal's description is read after it.
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const kavrin::LogoContext context{fs, std::cout, std::cerr, envp.data(),
                                      isatty(STDOUT_FILENO) == 1};
    const int status = kavrin::RunLogoTool(context, std::vector<std::string>(argv + 1, argv + argc));
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "kavrin-logo: cannot write to standard output\n";
      return kavrin::kExitFailed;
    }
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kavrin-logo: %s\n", e.what());
    return kavrin::kExitFailed;
  }
}
