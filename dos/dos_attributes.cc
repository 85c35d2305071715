/*
 * Judges from mode bits and ids whether a file may be written over and its ownership reproduced.
 */
#include "dos/dos_attributes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "dos/dos_error.h"

namespace kavrin {

bool IsReadOnly(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

void RefuseReadOnly(const std::string& host_path) {
  struct stat st;
  // A failed stat passes silently, so a missing file is not refused here.
  if (stat(host_path.c_str(), &st) == 0 && IsReadOnly(st.st_mode))
    ThrowDos(dos::kPathFileAccessError);
}

bool CanGiveOwner(uid_t uid, gid_t gid, uid_t euid) {
  if (euid == 0) return true;
  if (uid != euid) return false;
  // Tested apart from the list below, because getgroups need not include the effective group.
  if (gid == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<size_t>(i)] == gid) return true;
  return false;
}

}  // namespace kavrin
