#pragma once
// Naming a logo on the command line: by its catalogue name as kavrin shows
// it (SUNSET.RLE), by the member's stored name (sunset-at-sea.rle), or by
// either without its extension (sunset), each in any letter case.

#include <cstddef>
#include <string>

#include "logo/logo_archive.h"

namespace kavrin {

// The member name names: its catalogue entry's member, else the one the
// extraction finds for it, else the one member whose stored, shown or DOS
// name it is in any case, with or without the extension. LogoError naming
// the archive when none, or the members when several.
size_t ChosenMember(const LogoArchive& archive, const std::string& name);

// The rotation entry (1-based) that name names; LogoError saying why the
// member is left out, or that there is none.
int RotationPosition(const LogoArchive& archive, const std::string& name);

}  // namespace kavrin
