// Off-screen support probe and texture release. The sprite table, backdrops and surfaces that these
// act on are filled in by the 2D graphics modules; until one exists there is nothing to release.
#include "runtime/gfx/gfx_lifecycle.h"

#include <cstring>

#include "runtime/app/gl_extensions.h"

namespace kvn {

bool framebufferSupported = false;

void InitOffscreenSupport() {
  framebufferSupported = std::strstr(GlExtensionString(), "GL_EXT_framebuffer_object") != nullptr;
}

void ReleaseAllTextures() {}

void EndOffscreenDrawing() {}

bool DrawBackdropZero() { return false; }

}  // namespace kvn
