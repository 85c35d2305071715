#include "kavrin/rotation/picture_check.h"

#include <span>

#include "dos/dos_error.h"
#include "rle/rle_header.h"

namespace kavrin {

// 5 is the code for a value an operation cannot take; the picture is there
// and reads well, so no file or device code would tell the truth.
void CheckPicture(const Text& name, Files& files) {
  const std::string head = files.ReadStart(name, kRleHeaderBytes);
  const auto* bytes = reinterpret_cast<const uint8_t*>(head.data());
  if (ParseRleHeader(std::span(bytes, head.size())).ok()) return;
  files.Delete(name);
  ThrowDos(dos::kIllegalFunctionCall);
}

}  // namespace kavrin
