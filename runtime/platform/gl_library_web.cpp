// The OpenGL functions by name in the browser: the page's WebGL, whose table of entry points is the
// only OpenGL there is. A name is there when WebGL 1 or 2 offers it.
#include <emscripten/html5_webgl.h>

#include "runtime/platform/os_internal.h"

namespace kvn::platform {

bool GLLibraryExports(const char* name) { return emscripten_webgl_get_proc_address(name) != nullptr; }

}  // namespace kvn::platform
