#pragma once
// Adding files to an archive, deflated, under their DOS names; a member of
// the same DOS name is replaced and keeps its stored name. The archive is
// replaced whole through ZipWriter, so a failure leaves the old one whole.

#include <string>
#include <vector>

#include "dos/dos_fs.h"
#include "dos/text.h"

namespace kavrin {

class FileAdder {
 public:
  explicit FileAdder(const DosFileSystem& fs) : fs_(fs) {}

  // Adds the DOS files to the archive at host_path (created when missing;
  // a symlink's target is updated; a read-only archive is refused). Throws
  // FileError; the archive is then as it was.
  void Add(const std::string& host_path, const Text& message_name,
           const std::vector<Text>& dos_files) const;

 private:
  const DosFileSystem& fs_;
};

}  // namespace kavrin
