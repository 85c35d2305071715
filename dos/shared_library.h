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

// The functions a program takes from such a library, each named once in
// a list:
//   #define KAVRIN_ALSA_FUNCTIONS(F) F(snd_pcm_open) F(snd_pcm_close)
//   KAVRIN_LIBRARY_TABLE(Alsa, KAVRIN_ALSA_FUNCTIONS);
// makes struct Alsa with a member of each name, of the type the library's
// header declares (alsa.snd_pcm_open(...)). BoundTable<Alsa>(soname)
// opens the library at its first call and binds every member; nullptr,
// then and at every later call, when it cannot be opened or lacks one.
#define KAVRIN_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define KAVRIN_LIBRARY_BIND(name) &&library.Bind(table.name, #name)
#define KAVRIN_LIBRARY_TABLE(Table, LIST)                                        \
  struct Table {                                                                 \
    LIST(KAVRIN_LIBRARY_MEMBER)                                                  \
    static bool BindAll(const ::kavrin::SharedLibrary& library, Table& table) { \
      return true LIST(KAVRIN_LIBRARY_BIND);                                     \
    }                                                                            \
  }

// One table of each type, for one soname.
template <typename Table>
const Table* BoundTable(const char* soname) {
  static const Table* const bound = [soname]() -> const Table* {
    static const SharedLibrary library(soname);
    static Table table;
    return library.loaded() && Table::BindAll(library, table) ? &table : nullptr;
  }();
  return bound;
}

}  // namespace kavrin
