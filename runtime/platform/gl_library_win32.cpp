// The OpenGL library's functions by name on Windows: opengl32.dll exports OpenGL 1.1; the driver
// hands out the rest through the context's address query, which answers null for a name it does not
// know (some drivers answer small numbers or -1 instead, which are no functions either).
#include <cstdint>

#include "runtime/platform/os_internal.h"
#include "runtime/platform/text_win32.h"

namespace kvn::platform {

bool GLLibraryExports(const char* name) {
  static const HMODULE library = LoadLibraryW(L"opengl32.dll");
  if (library == nullptr) return false;
  if (GetProcAddress(library, name) != nullptr) return true;
  using ContextQuery = PROC(WINAPI*)(LPCSTR);
  static const auto query =
      reinterpret_cast<ContextQuery>(reinterpret_cast<void*>(GetProcAddress(library, "wglGetProcAddress")));
  if (query == nullptr) return false;
  const auto address = reinterpret_cast<intptr_t>(query(name));
  return address != 0 && address != 1 && address != 2 && address != 3 && address != -1;
}

}  // namespace kvn::platform
