// A system library opened on first use, by the soname it had when the program
// was built (never by a path from a title or the environment), and the
// functions looked up in it. Libraries that most pages never need (HTTP,
// metafiles, media) are opened this way, so that the program starts and
// rests without them.
#pragma once
#include <dlfcn.h>

namespace sys {

class SharedLibrary {
 public:
  explicit SharedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
  // The library stays open for the program's life: its functions may be
  // running on other threads when statics are destroyed.
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }
  // Sets `*out` to the function `name`; false (and null) when it is missing.
  template <class F>
  bool Find(const char* name, F* out) const {
    *out = handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
    return *out != nullptr;
  }

 private:
  void* handle_;
};

}  // namespace sys
