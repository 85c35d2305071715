#include "archive/tool_error.h"

namespace kavrin {
namespace {

std::string Message(std::string_view operation, std::string_view file, std::string_view reason) {
  std::string text(operation);
  text += ' ';
  text += file;
  text += ": ";
  text += reason;
  return text;
}

}  // namespace

ToolError::ToolError(std::string_view operation, std::string_view file, std::string_view reason)
    : std::runtime_error(Message(operation, file, reason)) {}

ToolError ZipFailure(std::string_view operation, std::string_view file, zip_error_t* error) {
  return ToolError(operation, file, zip_error_strerror(error));
}

ToolError ZipFailure(std::string_view operation, std::string_view file, int zip_code) {
  zip_error_t error;
  zip_error_init_with_code(&error, zip_code);
  ToolError failure = ZipFailure(operation, file, &error);
  zip_error_fini(&error);
  return failure;
}

}  // namespace kavrin
