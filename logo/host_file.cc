#include "logo/host_file.h"

#include <fcntl.h>

#include <filesystem>

#include "dos/atomic_file.h"
#include "dos/dos_error.h"
#include "dos/fd.h"
#include "dos/host_open.h"

namespace kavrin {

std::string ReadHostFile(const std::string& host_path) {
  const UniqueFd fd(OpenPlainFile(host_path, O_RDONLY, HostOp::kOpenRead));
  std::string bytes;
  if (const int err = ReadAll(fd.get(), bytes); err != 0) ThrowErrno(err, HostOp::kRead);
  return bytes;
}

void ReplaceHostFile(const std::string& host_path, std::string_view bytes) {
  AtomicFile out(std::filesystem::absolute(host_path).string());
  out.Write(bytes.data(), bytes.size());
  out.Commit();
}

}  // namespace kavrin
