#pragma once
// What stands under a DOS name, as the utility's checks see it before a
// command writes there, and the two rules over it. Pure: HostFiles fills
// the facts, these decide.

#include <cstdint>

namespace kavrin {

struct FileFacts {
  bool exists = false;          // an entry stands there, a dangling link included
  bool link = false;            // a symbolic link; the fields below describe its target
  bool target_missing = false;  // a link whose target does not exist
  bool plain = false;           // a regular file
  bool other_names = false;     // a file with more than one hard link
  bool read_only = false;       // no write bit at all
  bool owner_kept = true;       // a replacement can be given its owner and group
  uint64_t size = 0;
  int64_t modified_ns = 0;      // modification time, nanoseconds since 1970
};

// The run's scratch files (the listing, the extracted picture) are only
// ever plain read-write files of one name: 75 for a link of either kind,
// anything but a plain file, or a read-only file; 0 when nothing stands
// there or it is such a file.
uint16_t ScratchRefusal(const FileFacts& facts);

// A file of the user's that a command replaces (WIN.COM, WINCOM.SAV,
// RLE.ZIP): 75 for a read-only file, a link whose target is missing, or
// anything but a plain file; 70 when the replacement could not keep the
// file's owner and group; 0 otherwise, a missing file included.
uint16_t ReplaceRefusal(const FileFacts& facts);

}  // namespace kavrin
