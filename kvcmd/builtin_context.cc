#include "kvcmd/builtin_context.h"

namespace kavrin {

Text FileErrorMessage(const char* operation, const Text& name, const DosError& error,
                      const std::string& host_path) {
  const Text named = host_path.empty() || host_path == name ? name : name + " (" + host_path + ")";
  if (error.code() == dos::kFileNotFound) return "File not found - " + named;
  if (error.code() == dos::kPathNotFound) return "Path not found - " + named;
  return Text(operation) + " " + named + ": " + DosErrorReason(error);
}

}  // namespace kavrin
