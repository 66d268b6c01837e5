// The render state, its capability cache and the default viewport.
#include "runtime/gfx/render_state.h"

#include <array>
#include <cmath>

#include "runtime/app/engine.h"

namespace kvn {

RenderState Render;

namespace {

// Every capability the engine toggles, with its cache slot.
constexpr std::array<GLenum, 22> kCapabilities = {
    GL_BLEND,          GL_ALPHA_TEST,     GL_DITHER,           GL_COLOR_MATERIAL,     GL_DEPTH_TEST,
    GL_CULL_FACE,      GL_FOG,            GL_LINE_SMOOTH,      GL_POINT_SMOOTH,       GL_STENCIL_TEST,
    GL_NORMALIZE,      GL_LIGHTING,       GL_POLYGON_SMOOTH,   GL_POLYGON_OFFSET_POINT, GL_TEXTURE_GEN_S,
    GL_TEXTURE_GEN_T,  GL_TEXTURE_2D,     GL_SCISSOR_TEST,     GL_LIGHT0,             GL_POLYGON_OFFSET_FILL,
    GL_TEXTURE_GEN_R,  GL_TEXTURE_GEN_Q,
};

constexpr int32_t kUnset = -1;
std::array<int32_t, kCapabilities.size()> cache = [] {
  std::array<int32_t, kCapabilities.size()> flags{};
  flags.fill(kUnset);
  return flags;
}();

}  // namespace

void SetCapability(GLenum capability, bool enabled) {
  for (size_t i = 0; i < kCapabilities.size(); ++i) {
    if (kCapabilities[i] != capability) continue;
    if (cache[i] == static_cast<int32_t>(enabled)) return;
    cache[i] = enabled ? 1 : 0;
    break;
  }
  if (enabled)
    glEnable(capability);
  else
    glDisable(capability);
}

void InvalidateCapabilityCache() { cache.fill(kUnset); }

void SetLinearFiltering(double on) { Render.linearFiltering = on != 0; }

void BindSprite(int32_t sprite) {
  if (sprite < 0) {
    glBindTexture(GL_TEXTURE_2D, 0);
    SetCapability(GL_TEXTURE_2D, false);
    Render.boundSprite = -1;
  }
}

void SetViewport(double x, double y, double width, double height) {
  if (Engine == nullptr) return;
  auto w = static_cast<int32_t>(width);
  auto h = static_cast<int32_t>(height);
  if (w <= 0 || h <= 0) {
    x = y = 0;
    w = Engine->clientWidth;
    h = Engine->clientHeight;
  }
  Render.viewportX = static_cast<int32_t>(x);
  Render.viewportY = static_cast<int32_t>(y);
  Render.viewportW = w;
  Render.viewportH = h;
  glViewport(Render.viewportX, Engine->clientHeight - Render.viewportY - h, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void SetClearColour(double colour) {
  if (Engine == nullptr) return;
  const auto value = static_cast<int64_t>(colour);
  if (value == -1) {
    Engine->clearEachFrame = false;
    return;
  }
  Engine->clearEachFrame = true;
  glClearColor(static_cast<float>(value & 0xFF) / 255.0f, static_cast<float>((value >> 8) & 0xFF) / 255.0f,
               static_cast<float>((value >> 16) & 0xFF) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace kvn
