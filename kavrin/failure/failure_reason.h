#pragma once
// The reason a run's report stands for, said for the host: which folder
// was taken as drive C:, what was looked for where, and what the host
// refused. It goes to standard error, beside the report, which keeps its
// own text. Pure.

#include <cstdint>
#include <string>

#include "kavrin/run/settings.h"

namespace kavrin {

struct ReportedFailure {
  uint16_t code = 0;  // the DOS error number; 0 for no logos
  uint16_t step = 0;
  bool no_logos = false;  // "No RLE's found"
};

// What the host says about the run's folders, gathered after the run.
struct HostFacts {
  std::string drive_c;            // the host folder taken as C:
  bool drive_c_named = false;     // by DOSDRIVE_C, not the current folder
  bool drive_c_exists = true;
  std::string current_folder;     // the host folder of the DOS current directory
  std::string current_folder_refusal;  // why it cannot be written, "" when it can
  std::string windows_folder;     // host paths /W= and /Z= stand for
  std::string logo_folder;
  std::string missing;            // host path of the first missing piece, "" when none is
  std::string missing_dos;        // its DOS path
  std::string windows_above;      // a folder above C: that holds the Windows folder, "" none
  std::string refusal;            // a host error for WIN.COM or RLE.ZIP, as "WIN.COM (...): ..."
};

// One line, without "kavrin: " and the new line.
std::string FailureReason(const ReportedFailure& failure, const Settings& settings,
                          const HostFacts& facts);

// The pieces a run needs, in the order it looks for them, relative to the
// Windows folder.
inline constexpr const char* kPieces[] = {"SYSTEM\\WIN.CNF", "SYSTEM\\VGALOGO.LGO", "WIN.COM"};

}  // namespace kavrin
