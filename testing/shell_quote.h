#pragma once
// Test support: a word quoted for the shell (defined in tool_runs.cc).

#include <string>

namespace kavrin::testing {

std::string Quote(const std::string& word);

}  // namespace kavrin::testing
