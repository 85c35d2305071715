#pragma once
// What the host says about a run's folders after it failed, for the reason
// on standard error (see kavrin/failure/failure_reason.h).

#include "dos/dos_fs.h"
#include "kavrin/failure/failure_reason.h"
#include "kavrin/run/settings.h"

namespace kavrin {

// drive_c_named: DOSDRIVE_C chose drive C:. Throws nothing.
HostFacts GatherHostFacts(const DosFileSystem& fs, const Settings& settings,
                          const ReportedFailure& failure, bool drive_c_named);

}  // namespace kavrin
