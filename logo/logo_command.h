#pragma once
// What every kavrin-logo command gets, and the table they are run from.

#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_fs.h"
#include "logo/installation.h"
#include "logo/options.h"
#include "logo/thousands.h"

namespace kavrin {

// A failure told to the user as "kavrin-logo: " + what(): it names the
// file and the reason. Exit code 1.
class LogoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LogoContext {
  const DosFileSystem& fs;
  std::ostream& out;
  std::ostream& err;
  char** envp;           // for the terminal's description
  bool out_is_terminal;  // standard output is a terminal
};

struct Invocation {
  const ParsedOptions& options;
  const Installation& installation;
};

struct LogoCommand {
  std::string_view name;
  std::string_view operands;  // for the usage line, e.g. "NAME|FILE"
  std::string_view summary;   // one line for the command list
  std::string_view details;   // the rest of its --help, may be empty
  std::span<const OptionSpec> options;
  int min_operands;
  int max_operands;  // -1: any number
  int (*run)(const LogoContext& context, const Invocation& invocation);
  // Changes WIN.COM or RLE.ZIP: waits for its turn on the installation's
  // folders as a kavrin run does, so that the two never interleave.
  bool changes;
  // Makes logos of pictures: takes kMakeOptions after its own.
  bool makes_logos = false;
};

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the command could not do its work, or check found a fault
constexpr int kExitUsage = 2;   // the command line asks for nothing we do

// The commands, in the order --help lists them.
std::span<const LogoCommand> LogoCommands();

// The whole program over args (without the program's name).
int RunLogoTool(const LogoContext& context, const std::vector<std::string>& args);

// The budget for this invocation: --budget, else the installation's.
uint64_t BudgetOf(const Invocation& invocation);

}  // namespace kavrin
