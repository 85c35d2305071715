#include "kvcmd/builtin_context.h"

namespace kavrin {

Text FileErrorMessage(const char* operation, const Text& name, const DosError& error) {
  if (error.code() == dos::kFileNotFound) return "File not found - " + name;
  if (error.code() == dos::kPathNotFound) return "Path not found - " + name;
  return Text(operation) + " " + name + ": " + DosErrorReason(error);
}

}  // namespace kavrin
