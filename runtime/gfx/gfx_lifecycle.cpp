// The registration of the engine's graphics state, and the graphics hooks of the window's life
// cycle and of the frame present.
#include "runtime/gfx/gfx_lifecycle.h"

#include <cstring>

#include "runtime/base/log.h"
#include "runtime/base/orientation.h"
#include "runtime/gfx/backdrops.h"
#include "runtime/gfx/draw.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/polygon_batch.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/sprites.h"
#include "runtime/platform/platform.h"

namespace kvn {

GraphicsState* Graphics() { return device::seam.graphics; }

// Order matters here: Reset reads Graphics(), so it runs after the assignment and takes its
// pending flags from the new state. It also drops the old context's entry points. The platform is
// given Settle as its pre-present flush only while a state is in use.
void UseGraphics(GraphicsState* state) {
  device::seam.graphics = state;
  device::Reset();
  platform::SetPendingDrawFlush(state != nullptr ? device::Settle : nullptr);
}

std::string RendererName() { return device::RendererName(); }

void GraphicsContextCreated(int32_t width, int32_t height) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  g->screenWidth = width;
  g->screenHeight = height;
  device::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  g->render.bindingInPlace = false;  // a new context has bound nothing yet
  g->depthAndStencilWanted = false;  // nor made its depth and stencil buffers
  g->render.colour = {1, 1, 1, 1};   // and its current colour is white
  g->render.colourKnown = true;
  // The cached copy of what OpenGL holds is emptied, so the next change of each state is sent
  // again rather than skipped.
  g->sent = SentState();  // what it holds is not known
  // TexParameter skips the call when the kept value already matches, so entries left over from the
  // old context would keep new textures from getting their filters and wraps.
  g->sampling.clear();
  // These names belonged to the old context; BlitTexture makes a new framebuffer when it finds 0.
  g->blitFramebuffer = g->blitTexture = 0;
  g->sampleBuffers = device::Integer(GL_SAMPLE_BUFFERS);
}

void LoadGraphicsExtensions() {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  device::LoadEntryPoints();
  const char* extensions = platform::GLExtensionString();
  g->bgraSupported = std::strstr(extensions, "_texture_format_BGRA8888") != nullptr ||
                     std::strstr(extensions, "GL_EXT_bgra") != nullptr;
  if (g->bgraSupported)
    WriteLog("BGRA ext supported\n");
  else
    WriteLogF("BGRA ext NOT supported\n%s\n", extensions);

  const GLint maxTexture = device::Integer(GL_MAX_TEXTURE_SIZE);
  WriteLogF("Texture size limit: %d\n", maxTexture);
  WriteLog("init fbo\n");
  if (!FramebufferSupported()) WriteLog("can't use framebuffer object\n");
}

void PrepareBackBuffer() {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  // A non-zero columns count marks backdrop 0 as set. It covers the screen, so no colour clear is
  // needed, but a pending depth clear still is.
  if (g->backdrops[0].columns != 0) {
    if (g->clearDepthPending) {
      device::Clear(GL_DEPTH_BUFFER_BIT);
      g->clearDepthPending = false;
    }
    DrawBackdrop(0);
    return;
  }
  GLbitfield mask = 0;
  if (g->clearEachFrame) mask |= GL_COLOR_BUFFER_BIT;
  if (g->clearDepthPending) mask |= GL_DEPTH_BUFFER_BIT;
  // Reset even when the mask ends up 0, so the depth clear happens at most once per request.
  g->clearDepthPending = false;
  if (mask != 0) device::Clear(mask);
}

void ReleaseGraphics() {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  EndActiveSurface();
  ReleaseAllSprites();
  for (int32_t n = 0; n < kBackdropCount; ++n) ReleaseBackdrop(n);
  device::DeleteBlitFramebuffer();
  // A zero size marks drawing as having no screen until GraphicsContextCreated gives a new size.
  g->screenWidth = g->screenHeight = 0;
}

}  // namespace kvn
