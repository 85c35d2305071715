#pragma once
// A shared library opened when it is first needed, so that a run that
// never needs it does not pay for loading it. It stays loaded until the
// process ends: threads it started may still run code of its own.

#include <string>

namespace kavrin {

class SharedLibrary {
 public:
  // soname as the dynamic linker knows it ("libasound.so.2"); loaded() is
  // false when it cannot be opened.
  explicit SharedLibrary(const std::string& soname);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  // Sets function to the library's function of that name, of the type the
  // library's header declares; false when it is missing.
  template <typename F>
  bool Bind(F*& function, const char* name) const {
    function = reinterpret_cast<F*>(Symbol(name));
    return function != nullptr;
  }

 private:
  void* Symbol(const char* name) const;
  void* handle_;
};

}  // namespace kavrin
