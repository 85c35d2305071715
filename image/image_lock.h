#pragma once
// Holding a disk image for one run. Runs of the project on one image take
// turns; an emulator that has the image locked (QEMU takes fcntl locks) or
// any other program that has it open for writing (86Box, DOSBox) makes the
// run refuse, naming the programs.
//
// The descriptor is inherited by the mtools commands the run starts, and
// the locks belong to it: when a run is killed, the command it left running
// keeps the image held until it ends, so the next run waits for it.

#include <string>

#include "dos/fd.h"

namespace kavrin {

class ImageLock {
 public:
  // writable: whether the run may write to the image (the file's write bit,
  // as for any DOS file). Throws ImageError.
  ImageLock(const std::string& image_path, bool writable);
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
};

// "qemu-system-i386 (process 1234)" for every other process that has the
// file open for writing, or when for_reading_too at all; joined with ", ".
// Processes this user may not look into are not seen.
std::string ProgramsHolding(const std::string& image_path, bool for_reading_too);

}  // namespace kavrin
