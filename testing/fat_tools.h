#pragma once
// Test support: dosfstools' and util-linux's programs, which live outside a
// user's PATH.

namespace kavrin::testing {

inline constexpr char kMkfsFat[] = "/sbin/mkfs.fat";
inline constexpr char kFsckFat[] = "/sbin/fsck.fat";
// util-linux's, for partition tables.
inline constexpr char kSfdisk[] = "/sbin/sfdisk";

}  // namespace kavrin::testing
