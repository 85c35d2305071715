#include "kavrin/rotation/picture_check.h"

#include <span>

#include "dos/dos_error.h"
#include "rle/rle_decoder.h"

namespace kavrin {

// 5 is the code for a value an operation cannot take; the picture is there
// and reads well, so no file or device code would tell the truth. The
// listing let only pictures within the limit through, so one past it is not
// the picture that was listed.
void CheckPicture(const Text& name, Files& files) {
  const std::string file = files.ReadStart(name, kMaxLogoBytes + 1);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  if (file.size() <= kMaxLogoBytes && RleFault(std::span(bytes, file.size())).empty()) return;
  files.Delete(name);
  ThrowDos(dos::kIllegalFunctionCall);
}

}  // namespace kavrin
