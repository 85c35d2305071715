/*
 * Reads and replaces whole host files, and tells beforehand why a replacement would not work. The
 * first two report failure by throwing, the last by returning text.
 */
#include "logo/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "dos/atomic_file.h"
#include "dos/dos_error.h"
#include "dos/fd.h"
#include "dos/host_open.h"

namespace kavrin {

std::string ReadHostFile(const std::string& host_path, size_t at_most) {
  // Owned by UniqueFd, so the descriptor is closed when ThrowErrno leaves the function too.
  const UniqueFd fd(OpenPlainFile(host_path, O_RDONLY, HostOp::kOpenRead));
  std::string bytes;
  if (const int err = ReadAll(fd.get(), bytes, at_most); err != 0) ThrowErrno(err, HostOp::kRead);
  return bytes;
}

void ReplaceHostFile(const std::string& host_path, std::string_view bytes) {
  AtomicFile out(std::filesystem::absolute(host_path).string());
  out.Write(bytes.data(), bytes.size());
  out.Commit();
}

std::string WhyNotReplaceable(const std::string& host_path) {
  struct stat st;
  const bool exists = stat(host_path.c_str(), &st) == 0;
  // 0222 covers the write bits of owner, group and others: mode 0444 leaves 0, while 0644 leaves
  // 0200.
  if (exists && (st.st_mode & 0222) == 0) return "it has no write bit, so it is read-only";
  if (exists && st.st_uid != geteuid() && geteuid() != 0) {
    return "it belongs to user " + std::to_string(st.st_uid) +
           ", and a replacement made by this user could not keep that owner";
  }
  // Climbs until a folder exists; for new/sub/a.rle with neither folder there, it runs out of
  // parents and the current folder is tested.
  std::filesystem::path folder = std::filesystem::path(host_path).parent_path();
  std::error_code error;
  while (!folder.empty() && !std::filesystem::is_directory(folder, error)) folder = folder.parent_path();
  if (folder.empty()) folder = ".";
  if (access(folder.c_str(), W_OK | X_OK) != 0) return folder.string() + ": " + std::strerror(errno);
  return "";
}

}  // namespace kavrin
