// The render state, its capability cache with what was last sent to OpenGL, the bound sprite, the quad
// primitive, the viewport with the four screen orientations, and the default 2D state of each frame.
#include "runtime/gfx/render_state.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/base/orientation.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/sprites.h"
#include "runtime/values/rt_math.h"

namespace kvn {

namespace {

// Every capability the engine toggles, with its cache slot.
constexpr std::array<GLenum, kCachedCapabilities> kCapabilities = {
    // clang-format off
    GL_BLEND,          GL_ALPHA_TEST,     GL_DITHER,           GL_COLOR_MATERIAL,     GL_DEPTH_TEST,
    GL_CULL_FACE,      GL_FOG,            GL_LINE_SMOOTH,      GL_POINT_SMOOTH,       GL_STENCIL_TEST,
    GL_NORMALIZE,      GL_LIGHTING,       GL_POLYGON_SMOOTH,   GL_POLYGON_OFFSET_POINT, GL_TEXTURE_GEN_S,
    GL_TEXTURE_GEN_T,  GL_TEXTURE_2D,     GL_SCISSOR_TEST,     GL_LIGHT0,             GL_POLYGON_OFFSET_FILL,
    GL_TEXTURE_GEN_R,  GL_TEXTURE_GEN_Q,
    // clang-format on
};

// Column-major matrices that turn the picture for orientations 0 to 3. Each agrees with the
// viewport placement below and with the point mapping that input and ReadPixel use.
constexpr GLfloat kOrientationMatrix[4][16] = {
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},   // (x, y) -> (y, -x)
    {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},  // (x, y) -> (-x, -y)
    {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},   // (x, y) -> (-y, x)
};

// The capability's slot in the cache, or kCapabilities.size() for one the cache does not keep.
size_t CacheSlot(GLenum capability) {
  // A linear search of the table. A capability it does not hold gives kCapabilities.size(), so
  // callers test i < size before indexing; for example, GL_BLEND gives 0 and GL_TEXTURE_2D gives
  // 16.
  return static_cast<size_t>(std::find(kCapabilities.begin(), kCapabilities.end(), capability) - kCapabilities.begin());
}

// The viewport and the projection (the orientation's matrix, none into a surface, then the
// orthographic projection of w x h pixels) with the modelview the identity, sent unless in place; the
// projection is kept on the processor for the rectangle shortcut.
void SendTransforms(GraphicsState& g, const std::array<int32_t, 4>& viewport, int32_t orientation, int32_t w,
                    int32_t h) {
  // This is glOrtho(0, w, h, 0, -1, 1) in column-major order, with y running downward. For w =
  // 640, x = 0 maps to -1 and x = 640 to +1; y = 0 maps to +1 (the top) and y = h to -1.
  const double ortho[16] = {2.0 / w, 0, 0, 0, 0, -2.0 / h, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
  // Orientation -1 (into a surface) uses row 0, the identity, which matches skipping MultMatrix
  // below.
  const GLfloat(&turn)[16] = kOrientationMatrix[std::max(orientation, 0)];
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      // turn[k * 4 + row] is turn(row, k) and ortho[column * 4 + k] is ortho(k, column), so this
      // forms turn * ortho, the same product OpenGL builds from MultMatrix followed by Ortho.
      for (int k = 0; k < 4; ++k) sum += turn[k * 4 + row] * ortho[column * 4 + k];
      g.render.projection[static_cast<size_t>(column * 4 + row)] = sum;
    }
  }
  // The processor copies are refreshed on every call, even when nothing is sent, so they always
  // describe the latest SetViewport.
  g.render.windowViewport = viewport;
  SentState& sent = g.sent;
  // Skipped only when every input equals what was last sent.
  if (sent.transformsKnown && sent.viewport == viewport && sent.orientation == orientation && sent.orthoWidth == w &&
      sent.orthoHeight == h)
    return;
  // The projection is rebuilt from the identity, and the modelview is left as the identity.
  device::MatrixMode(GL_PROJECTION);
  device::LoadIdentity();
  device::Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  if (orientation >= 0) device::MultMatrix(kOrientationMatrix[orientation]);
  device::Ortho(0, w, h, 0, -1, 1);
  device::MatrixMode(GL_MODELVIEW);
  device::LoadIdentity();
  sent.transformsKnown = true;
  sent.viewport = viewport;
  sent.orientation = orientation;
  sent.orthoWidth = w;
  sent.orthoHeight = h;
}

}  // namespace

// Null when there is no graphics state, or when the id is negative or not below kSpriteTableSize.
SpriteSlot* SlotOf(int32_t sprite) {
  GraphicsState* g = Graphics();
  if (g == nullptr || sprite < 0 || sprite >= kSpriteTableSize) return nullptr;
  return &g->sprites[static_cast<size_t>(sprite)];
}

// Truncates the script number; -1 for any id outside 0 to kLastScriptSprite, or when there is no
// graphics state.
int32_t ScriptSprite(double sprite) {
  const int32_t n = TruncateToInt32(sprite);
  return Graphics() != nullptr && n >= 0 && n <= kLastScriptSprite ? n : -1;
}

// Keeps two caches: g->capabilities holds what was asked since the frame reset, and
// g->sent.capabilities holds what OpenGL was last told. A capability outside the table is sent on
// every call.
void SetCapability(GLenum capability, bool enabled) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  const size_t i = CacheSlot(capability);
  if (i < kCapabilities.size()) {
    // kCapabilityUnset never equals 0 or 1, so the first request after a frame reset always goes
    // on.
    if (g->capabilities[i] == static_cast<int32_t>(enabled)) return;
    g->capabilities[i] = enabled ? 1 : 0;
  }
  // Runs whenever the asked state turns on, even when OpenGL already has it on.
  if (enabled && (capability == GL_DEPTH_TEST || capability == GL_STENCIL_TEST)) NeedDepthAndStencil();
  if (i < kCapabilities.size()) {
    // Unset by the frame reset, but not changed since it was sent.
    if (g->sent.capabilities[i] == static_cast<int32_t>(enabled)) return;
    g->sent.capabilities[i] = enabled ? 1 : 0;
  }
  if (enabled)
    device::Enable(capability);
  else
    device::Disable(capability);
}

// Answers from the sent cache, not the asked one; an unset entry is filled by one device query. A
// capability outside the table is queried on every call.
bool CapabilityOn(GLenum capability) {
  GraphicsState* g = Graphics();
  const size_t i = CacheSlot(capability);
  if (g == nullptr || i >= kCapabilities.size()) return device::IsEnabled(capability);
  if (g->sent.capabilities[i] == kCapabilityUnset) g->sent.capabilities[i] = device::IsEnabled(capability) ? 1 : 0;
  return g->sent.capabilities[i] == 1;
}

// The asked state since the last reset: 1, 0 or kCapabilityUnset.
int32_t CachedCapability(GLenum capability) {
  const GraphicsState* g = Graphics();
  const size_t i = CacheSlot(capability);
  return g != nullptr && i < kCapabilities.size() ? g->capabilities[i] : kCapabilityUnset;
}

// A positive a gives additive blending (GL_ONE), a negative one ordinary alpha blending, and zero
// turns blending off. For a = -0.5, currentAlpha is 0.5 and the colour is (1, 1, 1, 0.5); for a =
// 3 the blending is additive and the alpha is clamped to 1.
void SetAlphaMode(double a) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  const auto alpha = static_cast<float>(a);
  if (alpha != 0) {
    SetCapability(GL_BLEND, true);
    const GLenum destination = alpha > 0 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA;
    // The blend function is sent only when its source or destination differs from what was last
    // sent.
    if (g->sent.blendSource != GL_SRC_ALPHA || g->sent.blendDestination != static_cast<int32_t>(destination)) {
      device::BlendFunc(GL_SRC_ALPHA, destination);
      g->sent.blendSource = GL_SRC_ALPHA;
      g->sent.blendDestination = static_cast<int32_t>(destination);
    }
  } else {
    SetCapability(GL_BLEND, false);
  }
  g->render.currentAlpha = alpha == 0 ? 1.0f : std::min(std::fabs(alpha), 1.0f);
  SetCurrentColour(1, 1, 1, g->render.currentAlpha);
}

void SetAlphaTest(double threshold) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  g->render.alphaTestThreshold = static_cast<float>(threshold);
  RestoreAlphaTest();
}

namespace {

// The function is always GL_GREATER, so a fragment passes only with alpha strictly above the
// reference.
void SendAlphaFunction(GraphicsState& g, float reference) {
  if (g.sent.alphaFunction == GL_GREATER && g.sent.alphaReference == reference) return;
  device::AlphaFunc(GL_GREATER, reference);
  g.sent.alphaFunction = GL_GREATER;
  g.sent.alphaReference = reference;
}

// Sends one of the modes that ResetRenderState sets unless it is in place.
void SendMode(int32_t* sent, GLenum mode, void (*send)(GLenum)) {
  // The last sent mode is tracked as an int32_t, so the comparison casts the enum.
  if (*sent == static_cast<int32_t>(mode)) return;
  send(mode);
  *sent = static_cast<int32_t>(mode);
}

}  // namespace

// A threshold of 1 or more turns the test off rather than being sent; for example, 0.05 turns it
// on with GL_GREATER 0.05.
void RestoreAlphaTest() {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  if (g->render.alphaTestThreshold < 1.0f) {
    SetCapability(GL_ALPHA_TEST, true);
    SendAlphaFunction(*g, g->render.alphaTestThreshold);
  } else {
    SetCapability(GL_ALPHA_TEST, false);
  }
}

void SetCurrentColour(float red, float green, float blue, float alpha) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  const std::array<float, 4> colour{red, green, blue, alpha};
  // Skipped when the colour is known and unchanged; ForgetCurrentColour below forces the next call
  // through.
  if (g->render.colourKnown && g->render.colour == colour) return;
  device::Colour(red, green, blue, alpha);
  g->render.colour = colour;
  g->render.colourKnown = true;
}

void ForgetCurrentColour() {
  if (GraphicsState* g = Graphics()) g->render.colourKnown = false;
}

// Always sent, and recorded so that ClearWindowBox can restore it.
void SetClearValue(float red, float green, float blue, float alpha) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  device::ClearColour(red, green, blue, alpha);
  g->sent.clearColour = {red, green, blue, alpha};
  g->sent.clearColourKnown = true;
}

// The clear colour and scissor box are read from the device once, when unknown, so that
// device::ClearBox can put both back after clearing the box.
void ClearWindowBox(const float (&colour)[4], int32_t x, int32_t y, int32_t width, int32_t height) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  SentState& sent = g->sent;
  if (!sent.clearColourKnown) device::Floats(GL_COLOR_CLEAR_VALUE, sent.clearColour.data());
  if (!sent.scissorBoxKnown) device::Integers(GL_SCISSOR_BOX, sent.scissorBox.data());
  sent.clearColourKnown = sent.scissorBoxKnown = true;
  const GLfloat restoreColour[4] = {sent.clearColour[0], sent.clearColour[1], sent.clearColour[2], sent.clearColour[3]};
  const GLint restoreBox[4] = {sent.scissorBox[0], sent.scissorBox[1], sent.scissorBox[2], sent.scissorBox[3]};
  device::ClearBox(colour, x, y, width, height, restoreColour, restoreBox);
}

void SetLinearFiltering(double on) {
  // Any nonzero value turns linear filtering on; it takes effect only at ApplyFiltering.
  if (GraphicsState* g = Graphics()) g->render.linearFiltering = on != 0;
}

void ApplyFiltering() {
  const GraphicsState* g = Graphics();
  if (g == nullptr) return;
  // Applies to whichever texture is bound at the time.
  const GLint filter = g->render.linearFiltering ? GL_LINEAR : GL_NEAREST;
  device::TexParameter(GL_TEXTURE_MAG_FILTER, filter);
  device::TexParameter(GL_TEXTURE_MIN_FILTER, filter);
}

// An invalid id compares as -1, so every invalid id matches the unbound state. A slot whose
// texture is 0 still turns texturing on.
void BindSprite(int32_t sprite) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  const SpriteSlot* slot = SlotOf(sprite);
  // bindingInPlace false forces a full rebind, which resets the wrap modes that DrawQuad changes
  // to clamping.
  if (g->render.bindingInPlace && g->render.boundSprite == (slot != nullptr ? sprite : -1)) return;
  g->render.bindingInPlace = true;
  if (slot == nullptr) {
    device::BindTexture(0);
    SetCapability(GL_TEXTURE_2D, false);
    g->render.boundSprite = -1;
    return;
  }
  // device::SecondUnitOff runs before the bind on each full bind of a sprite.
  device::SecondUnitOff();
  device::BindTexture(slot->texture);
  SetCapability(GL_TEXTURE_2D, true);
  device::TexParameter(GL_TEXTURE_WRAP_S, GL_REPEAT);
  device::TexParameter(GL_TEXTURE_WRAP_T, GL_REPEAT);
  g->render.boundSprite = sprite;
}

// Leaves the OpenGL binding alone; it only makes the next BindSprite redo its work.
void ForgetBoundTexture() {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  g->render.bindingInPlace = false;
}

// Restores the OpenGL binding after a temporary bind without marking it in place; a missing or
// unbound sprite binds 0.
void RebindBoundTexture() {
  const GraphicsState* g = Graphics();
  const SpriteSlot* bound = g != nullptr ? SlotOf(g->render.boundSprite) : nullptr;
  device::BindTexture(bound != nullptr ? bound->texture : 0);
}

// Reads only when the device's texture size equals the slot's recorded size. Pack alignment 1 and
// row length 0 give tightly packed rows, the layout callers allocate for.
bool ReadSpriteTexture(SpriteSlot& slot, GLenum format, void* pixels) {
  ForgetBoundTexture();
  device::BindTexture(slot.texture);
  GLint width = 0;
  GLint height = 0;
  device::TextureSize(&width, &height);
  const bool matches = width == slot.textureWidth && height == slot.textureHeight;
  if (matches) {
    device::PixelStore(GL_PACK_ALIGNMENT, 1);
    device::PixelStore(GL_PACK_ROW_LENGTH, 0);
    device::ReadTexture(format, pixels);
  }
  RebindBoundTexture();
  return matches;
}

void DrawQuad(const QuadVertex (&corners)[4]) {
  const GraphicsState* g = Graphics();
  if (g == nullptr) return;
  // Texturing is judged by the bound sprite; without one, no texture coordinates are passed.
  const bool textured = g->render.boundSprite >= 0;
  if (textured) {
    ForgetBoundTexture();  // the wrap changes to clamping
    device::TexParameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    device::TexParameter(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  device::DrawVertices(GL_TRIANGLE_FAN, &corners[0].x, textured ? &corners[0].s : nullptr, sizeof(QuadVertex), 4);
}

// Into a surface, the size is the surface's image size, or 0 x 0 when its slot is missing;
// otherwise it is the screen size turned for the current orientation.
void QueryScreenSize(int32_t* width, int32_t* height) {
  *width = *height = 0;
  const GraphicsState* g = Graphics();
  if (g == nullptr) return;
  if (g->activeSurface >= 0) {
    const SpriteSlot* slot = SlotOf(g->surfaces[static_cast<size_t>(g->activeSurface)].sprite);
    if (slot != nullptr) {
      *width = slot->imageWidth;
      *height = slot->imageHeight;
    }
    return;
  }
  OrientedSize(g->screenWidth, g->screenHeight, ScreenOrientation(), width, height);
}

void QueryScreenSize(double* width, double* height) {
  int32_t w = 0;
  int32_t h = 0;
  QueryScreenSize(&w, &h);
  *width = w;
  *height = h;
}

void SetViewport(double xIn, double yIn, double widthIn, double heightIn) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  int32_t x = TruncateToInt32(xIn);
  int32_t y = TruncateToInt32(yIn);
  int32_t w = TruncateToInt32(widthIn);
  int32_t h = TruncateToInt32(heightIn);
  // A width or height below 1 means the whole target from the origin.
  if (w < 1 || h < 1) {
    x = y = 0;
    QueryScreenSize(&w, &h);
  }
  // y is counted from the top, so viewport[1] is worked out below for OpenGL's bottom-up rows. For
  // a surface 480 high with h = 100 and y = 20, the result is 480 - 100 - 20 = 360.
  std::array<int32_t, 4> viewport{x, 0, w, h};
  int32_t orientation = -1;  // into a surface: no orientation
  if (g->activeSurface >= 0) {
    const SpriteSlot* slot = SlotOf(g->surfaces[static_cast<size_t>(g->activeSurface)].sprite);
    viewport[1] = (slot != nullptr ? slot->imageHeight : h) - h - y;
  } else {
    const int32_t sw = g->screenWidth;
    const int32_t sh = g->screenHeight;
    orientation = ScreenOrientation();
    switch (orientation) {
      // The turned orientations swap width and height; for orientation 3 with x = 10, y = 20, w =
      // 100 and h = 50, the viewport is {20, 10, 50, 100}.
      case 1: viewport = {sw - y - h, sh - w - x, h, w}; break;
      case 2: viewport = {sw - x - w, y, w, h}; break;
      case 3: viewport = {y, x, h, w}; break;
      default: viewport = {x, sh - h - y, w, h}; break;
    }
  }
  // w and h are passed unturned, so the orthographic projection stays in script coordinates while
  // the orientation matrix does the turning.
  SendTransforms(*g, viewport, orientation, w, h);
  // The stored values are script coordinates, and GetViewport returns them.
  g->render.viewportX = x;
  g->render.viewportY = y;
  g->render.viewportW = w;
  g->render.viewportH = h;
}

void GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  *x = *y = *width = *height = 0;
  if (const GraphicsState* g = Graphics()) {
    *x = g->render.viewportX;
    *y = g->render.viewportY;
    *width = g->render.viewportW;
    *height = g->render.viewportH;
  }
}

void GetViewport(double* x, double* y, double* width, double* height) {
  int32_t ix = 0, iy = 0, iw = 0, ih = 0;
  GetViewport(&ix, &iy, &iw, &ih);
  *x = ix;
  *y = iy;
  *width = iw;
  *height = ih;
}

void SetScreenRotation(double n) {
  // Clamps to 0 to 3, then resets the viewport to the full screen turned the new way.
  SetScreenOrientation(std::clamp(TruncateToInt32(n), 0, 3));
  SetViewport(0, 0, 0, 0);
}

int32_t GetScreenRotation() { return ScreenOrientation(); }

void ResetRenderState() {
  GraphicsState* g = Graphics();
  // Nothing happens until the screen has a width.
  if (g == nullptr || g->screenWidth == 0) return;
  SetViewport(0, 0, 0, 0);
  // Clearing the asked cache lets each SetCapability below go through, while the sent cache still
  // keeps unchanged capabilities from being sent again.
  g->capabilities.fill(kCapabilityUnset);
  g->render.bindingInPlace = false;
  SetCapability(GL_DEPTH_TEST, false);
  SetCapability(GL_CULL_FACE, false);
  SendMode(&g->sent.frontFace, GL_CCW, [](GLenum mode) { device::FrontFace(mode); });
  SetCapability(GL_ALPHA_TEST, true);
  // The function is sent before the threshold is stored.
  SendAlphaFunction(*g, 0.05f);
  g->render.alphaTestThreshold = 0.05f;
  SetCurrentColour(1, 1, 1, 1);
  for (const GLenum capability :
       {GL_FOG, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_STENCIL_TEST, GL_NORMALIZE, GL_LIGHTING, GL_COLOR_MATERIAL,
        GL_DITHER, GL_POLYGON_SMOOTH, GL_POLYGON_OFFSET_POINT, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T}) {
    SetCapability(capability, false);
  }
  SendMode(&g->sent.shadeModel, GL_FLAT, [](GLenum mode) { device::ShadeModel(mode); });
  SendMode(&g->sent.perspectiveHint, GL_FASTEST,
           [](GLenum mode) { device::Hint(GL_PERSPECTIVE_CORRECTION_HINT, mode); });
  SendMode(&g->sent.polygonSmoothHint, GL_FASTEST, [](GLenum mode) { device::Hint(GL_POLYGON_SMOOTH_HINT, mode); });
  SetLinearFiltering(1);
  // bindingInPlace was cleared above, so this always binds texture 0 and turns texturing off.
  BindSprite(-1);
  SetCapability(GL_BLEND, false);
  // Set directly, so the blend function is left as it was; only blending itself is off.
  g->render.currentAlpha = 1.0f;
  SetCurrentColour(1, 1, 1, 1);
}

}  // namespace kvn
