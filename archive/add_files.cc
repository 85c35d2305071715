#include "archive/add_files.h"

#include "archive/member_names.h"
#include "archive/zip_writer.h"
#include "dos/file_error.h"

namespace kavrin {

void FileAdder::Add(const std::string& host_path, const Text& message_name,
                    const std::vector<Text>& dos_files) const {
  ZipWriter writer(host_path, message_name);
  for (const Text& file : dos_files) {
    const std::string host_file = Naming("adding", file, [&] { return fs_.FindExisting(file); });
    writer.PutFile(host_file, DosNameOf(file));
  }
  writer.Commit();
}

}  // namespace kavrin
