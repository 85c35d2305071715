#include "dos/shared_library.h"

#include <dlfcn.h>

namespace kavrin {

SharedLibrary::SharedLibrary(const std::string& soname)
    : handle_(dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

void* SharedLibrary::Symbol(const char* name) const {
  return handle_ == nullptr ? nullptr : dlsym(handle_, name);
}

}  // namespace kavrin
