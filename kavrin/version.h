#pragma once
// The version kavrin's banner and --version show, and kavrin-logo's
// and kavrin-samplegen's --version (the man pages' footers carry it too).

#include <string_view>

namespace kavrin {

constexpr std::string_view kVersion = "3.1b";

}  // namespace kavrin
