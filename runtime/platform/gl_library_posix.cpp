// The OpenGL library's functions by name on POSIX. The driver's own address query makes up a
// function for any name beginning with "gl"; the symbol table of the GL library (the one that
// carries the extension functions too) holds only functions that exist.
#include <dlfcn.h>

#include "runtime/platform/os_internal.h"

namespace kvn::platform {

bool GLLibraryExports(const char* name) {
  static void* const library = ::dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
  return ::dlsym(library != nullptr ? library : RTLD_DEFAULT, name) != nullptr;
}

}  // namespace kvn::platform
