#pragma once
// What goes wrong with a disk image outside any DOS operation: a format we
// cannot read, an emulator holding it, an mtools command that failed. The
// message is whole; the program puts its name in front.

#include <stdexcept>
#include <string>

namespace kavrin {

class ImageError : public std::runtime_error {
 public:
  explicit ImageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace kavrin
