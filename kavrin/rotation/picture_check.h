#pragma once
// The extracted picture is checked before it goes into WIN.COM: the logo
// routine shows only a Windows bitmap ("BM") of 4 bits per pixel with
// 4-bit run-length compression, at most 640 by 480, whose runs decode
// cleanly to their end (the check kavrin-logo makes of every member).

#include "kavrin/platform/files.h"

namespace kavrin {

// Reads the picture name in the current directory through files, at most
// kMaxLogoBytes of it. Anything but a logo is deleted and fails with 5, so that WIN.COM
// stays as it was; a picture that is not there fails as its opening does
// (53).
void CheckPicture(const Text& name, Files& files);

}  // namespace kavrin
