// Rectangles drawn as a clear or a framebuffer copy. The corners go through the projection and
// viewport that the render state keeps (a batch is drawn with the identity as modelview) as OpenGL
// takes them; only a rectangle whose edges land on pixel
// edges qualifies, since then the pixels it covers are exactly the pixels inside it, and the state
// must leave a fragment's colour as the vertex colour or the texel: no blending, lighting, fog,
// depth, stencil, scissor or culling, and an alpha test that every fragment passes.
#include "runtime/gfx/rectangle_shortcut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/sprites.h"
#include "runtime/gfx/textures.h"

namespace kvn {
namespace {

// A window coordinate this close to a whole number is taken as that number.
constexpr double kWholeTolerance = 1.0 / 1024;
// A copy is one draw of its own for the driver, with a framebuffer set up for it: below this many
// pixels the rectangle goes with the draw queue, drawn together with its neighbours.
constexpr int64_t kSmallestCopy = 64 * 64;
// Reads of a slot's texture for its lowest alpha, and flipped copies of it made, before a picture
// that keeps changing is left to the rasteriser (each costs about what drawing it once does).
constexpr uint8_t kMaxAlphaReads = 4;
constexpr uint8_t kMaxFlippedCopies = 4;

// Capabilities under which a fragment's colour, or whether it is written, depends on more than the
// vertex colour or the texel.
constexpr GLenum kMustBeOff[] = {GL_BLEND,         GL_DEPTH_TEST,    GL_CULL_FACE,      GL_FOG,
                                 GL_STENCIL_TEST,  GL_LIGHTING,      GL_POLYGON_SMOOTH, GL_SCISSOR_TEST,
                                 GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,  GL_TEXTURE_GEN_Q,
                                 GL_COLOR_MATERIAL};

// The rectangle in window pixels: columns [x0, x1), rows [y0, y1) counted from the bottom.
struct Box {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

bool Whole(double value, int64_t* whole) {
  const double nearest = std::nearbyint(value);
  if (!(std::fabs(value - nearest) <= kWholeTolerance) || std::fabs(nearest) > 1e9) return false;
  *whole = static_cast<int64_t>(nearest);
  return true;
}

// out = m * in for a column-major matrix.
void Multiply(const std::array<double, 16>& m, const double (&in)[4], double (&out)[4]) {
  for (size_t row = 0; row < 4; ++row)
    out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
}

// The fan's corners in window coordinates, each on a pixel edge, and the rectangle they span with
// the viewport's clipping applied. False unless the four corners are those of an upright rectangle
// taken round in order (corners 0 and 2 opposite), nothing is cut off in depth and the mapping is
// affine.
bool WindowRectangle(const RenderState& render, const PolygonVertex* v, int64_t (&x)[4], int64_t (&y)[4],
                     Box* clipped) {
  const std::array<int32_t, 4>& viewport = render.windowViewport;
  for (int i = 0; i < 4; ++i) {
    const double position[4] = {v[i].x, v[i].y, 0, 1};
    double clip[4];
    Multiply(render.projection, position, clip);
    if (std::fabs(clip[3] - 1) > 1e-9 || !(std::fabs(clip[2]) < 1)) return false;
    const double wx = viewport[0] + (clip[0] + 1) * 0.5 * viewport[2];
    const double wy = viewport[1] + (clip[1] + 1) * 0.5 * viewport[3];
    if (!Whole(wx, &x[i]) || !Whole(wy, &y[i])) return false;
  }
  Box box{std::min({x[0], x[1], x[2], x[3]}), std::min({y[0], y[1], y[2], y[3]}), std::max({x[0], x[1], x[2], x[3]}),
          std::max({y[0], y[1], y[2], y[3]})};
  if (box.Empty()) return false;
  for (int i = 0; i < 4; ++i) {
    if ((x[i] != box.x0 && x[i] != box.x1) || (y[i] != box.y0 && y[i] != box.y1)) return false;
    for (int j = 0; j < i; ++j)
      if (x[i] == x[j] && y[i] == y[j]) return false;
  }
  if (x[0] == x[2] || y[0] == y[2]) return false;
  box.x0 = std::max<int64_t>(box.x0, viewport[0]);
  box.y0 = std::max<int64_t>(box.y0, viewport[1]);
  box.x1 = std::min<int64_t>(box.x1, int64_t{viewport[0]} + viewport[2]);
  box.y1 = std::min<int64_t>(box.y1, int64_t{viewport[1]} + viewport[3]);
  *clipped = box;
  return !box.Empty();
}

bool Enabled(GLenum capability) { return CapabilityOn(capability); }

bool PlainState(bool textured) {
  for (const GLenum capability : kMustBeOff) {
    if (Enabled(capability)) return false;
  }
  return Enabled(GL_TEXTURE_2D) == textured;
}

bool AlphaTestOn() { return Enabled(GL_ALPHA_TEST); }

// True when a fragment of this alpha (0 to 255) passes the alpha test, with a step to spare for the
// driver's conversion of bytes to its own numbers.
bool PassesAlphaTest(const GraphicsState& g, int32_t alpha) {
  return !AlphaTestOn() || static_cast<double>(alpha) / 255.0 > g.render.alphaTestThreshold + 1.0 / 512;
}

// The size of the framebuffer drawn into: the active surface's whole texture (not only its
// picture), or the screen.
void FramebufferSize(const GraphicsState& g, int64_t* width, int64_t* height) {
  const SpriteSlot* surface = ActiveSurfaceSlot(g);
  *width = surface != nullptr ? surface->textureWidth : g.screenWidth;
  *height = surface != nullptr ? surface->textureHeight : g.screenHeight;
}

// A rectangle of one colour over the whole target becomes a clear of it. The scissor box keeps the
// clear to the rectangle should the target be larger than it is known to be; a box that covers the
// whole target costs the driver nothing.
bool Clear(const GraphicsState& g, const DrawKey& key, const PolygonVertex* v, const Box& box) {
  GLfloat colour[4] = {1, 1, 1, g.render.currentAlpha};
  int32_t alpha = g.render.currentAlpha == 1.0f ? 255 : -1;
  if (key.colours) {
    for (int i = 1; i < 4; ++i) {
      if (!std::equal(v[i].colour, v[i].colour + 4, v[0].colour)) return false;
    }
    for (int c = 0; c < 4; ++c) colour[c] = static_cast<GLfloat>(v[0].colour[c]) / 255.0f;
    alpha = v[0].colour[3];
  }
  // A fragment that fails the test leaves its pixel alone; a clear would not.
  if (AlphaTestOn() && (alpha < 0 || !PassesAlphaTest(g, alpha))) return false;
  int64_t width = 0;
  int64_t height = 0;
  FramebufferSize(g, &width, &height);
  if (box.x0 > 0 || box.y0 > 0 || box.x1 < width || box.y1 < height) return false;
  ClearWindowBox(colour, static_cast<int32_t>(box.x0), static_cast<int32_t>(box.y0),
                 static_cast<int32_t>(box.x1 - box.x0), static_cast<int32_t>(box.y1 - box.y0));
  return true;
}

// The lowest alpha among the image's texels: known from the upload of a loaded picture, otherwise
// read from the texture once per picture; -1 when it cannot be read or the picture has changed too
// often to be worth reading again.
int32_t LowestAlpha(SpriteSlot& slot) {
  if (slot.lowestAlpha >= 0) return slot.lowestAlpha;
  if (slot.alphaReads >= kMaxAlphaReads || slot.textureWidth <= 0 || slot.textureHeight <= 0) return -1;
  ++slot.alphaReads;
  const auto width = static_cast<size_t>(slot.textureWidth);
  std::unique_ptr<uint8_t[]> alpha(new (std::nothrow) uint8_t[width * static_cast<size_t>(slot.textureHeight)]);
  if (alpha == nullptr || !ReadSpriteTexture(slot, GL_ALPHA, alpha.get())) return -1;
  uint8_t lowest = 255;
  const int32_t rows = std::min(slot.imageHeight, slot.textureHeight);
  const size_t columns = std::min<size_t>(static_cast<size_t>(std::max<int16_t>(slot.imageWidth, 0)), width);
  for (int32_t row = 0; row < rows; ++row) {
    const uint8_t* line = alpha.get() + static_cast<size_t>(row) * width;
    lowest = std::min(lowest, *std::min_element(line, line + columns));
  }
  slot.lowestAlpha = lowest;
  return lowest;
}

// Whether every texel of the texture (rows of stride texels, four bytes each) outside the image's
// width x height corner is zero.
bool MarginEmpty(const uint8_t* texels, size_t stride, size_t rows, int32_t width, int32_t height) {
  const auto zero = [](const uint8_t* from, const uint8_t* to) {
    return std::all_of(from, to, [](uint8_t byte) { return byte == 0; });
  };
  for (size_t row = 0; row < rows; ++row) {
    const uint8_t* line = texels + row * stride * 4;
    const size_t from = row < static_cast<size_t>(height) ? static_cast<size_t>(width) * 4 : 0;
    if (!zero(line + from, line + stride * 4)) return false;
  }
  return true;
}

// The slot's image flipped upside down, made once per picture. Windows keep their rows top
// first and textures bottom first, so a copy from a texture into the window flips the rows,
// which a software rasteriser does pixel by pixel; from the flipped texture it goes row for row. The
// texels are flipped here rather than by a drawn copy, which would cost the rasteriser a shader of
// its own. When the rest of the texture is empty, the flipped texture is all that is kept of it
// until something else needs the texture. 0 when it cannot be made, or the picture has changed too
// often to be worth flipping again.
GLuint FlippedTexture(SpriteSlot& slot) {
  if (slot.flippedTexture != 0) return slot.flippedTexture;
  if (slot.flippedMade >= kMaxFlippedCopies) return 0;
  ++slot.flippedMade;
  const auto stride = static_cast<size_t>(slot.textureWidth);
  const int32_t width = std::min(slot.imageWidth, slot.textureWidth);
  const int32_t height = std::min(slot.imageHeight, slot.textureHeight);
  if (width <= 0 || height <= 0) return 0;
  std::unique_ptr<uint8_t[]> texels(new (std::nothrow) uint8_t[stride * static_cast<size_t>(slot.textureHeight) * 4]);
  if (texels == nullptr || !ReadSpriteTexture(slot, GL_BGRA, texels.get())) return 0;
  const bool marginEmpty = MarginEmpty(texels.get(), stride, static_cast<size_t>(slot.textureHeight), width, height);
  FlipRows(texels.get(), stride, width, height);
  ForgetBoundTexture();  // the next draw binds its sprite again
  slot.flippedTexture = device::NewTexture();
  device::BindTexture(slot.flippedTexture);
  device::TexParameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  device::TexParameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  device::PixelStore(GL_UNPACK_ALIGNMENT, 4);
  device::PixelStore(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(stride));
  DefineTexture(0, width, height, texels.get());
  device::PixelStore(GL_UNPACK_ROW_LENGTH, 0);
  if (marginEmpty) GiveUpTexture(slot);
  return slot.flippedTexture;
}

// A rectangle that shows a texture's texels one to one (shifted by whole texels, neither scaled nor
// rotated, opaque white vertices) becomes a copy from the texture. Every pixel centre then lands on a
// texel centre, where linear filtering weighs that texel alone: either filter gives the texel.
bool Copy(GraphicsState& g, const DrawKey& key, const PolygonVertex* v, const int64_t (&x)[4], const int64_t (&y)[4],
          const Box& box) {
  if (!device::HasBlit()) return false;
  if (key.colours || g.render.currentAlpha != 1.0f || key.sprite >= kFontTextureBase) return false;
  SpriteSlot* slot = SlotOf(key.sprite);
  if (slot == nullptr || slot == ActiveSurfaceSlot(g) || slot->texture == 0 || slot->textureWidth <= 0 ||
      slot->textureHeight <= 0)
    return false;
  // The texel under each corner: a shift of the window position by the same whole numbers.
  int64_t shiftX = 0;
  int64_t shiftY = 0;
  for (int i = 0; i < 4; ++i) {
    int64_t s = 0;
    int64_t t = 0;
    if (!Whole(static_cast<double>(v[i].s) * slot->textureWidth, &s) ||
        !Whole(static_cast<double>(v[i].t) * slot->textureHeight, &t))
      return false;
    if (i == 0) {
      shiftX = s - x[0];
      shiftY = t - y[0];
    } else if (s - x[i] != shiftX || t - y[i] != shiftY) {
      return false;
    }
  }
  if ((box.x1 - box.x0) * (box.y1 - box.y0) < kSmallestCopy) return false;
  const Box source{box.x0 + shiftX, box.y0 + shiftY, box.x1 + shiftX, box.y1 + shiftY};
  if (source.x0 < 0 || source.y0 < 0 || source.x1 > slot->imageWidth || source.y1 > slot->imageHeight) return false;
  // Into a surface or the platform's picture (textures both, never multisampled) the copy comes from
  // the texture itself (which the blit gets back should it have given up its storage), into the
  // window from the flipped copy.
  const GLuint framebuffer = CurrentFramebuffer(g);
  const bool intoSurface = framebuffer != 0;
  if (!intoSurface && g.sampleBuffers != 0) return false;
  if (AlphaTestOn() && !PassesAlphaTest(g, LowestAlpha(*slot))) return false;
  const GLuint flipped = intoSurface ? 0 : FlippedTexture(*slot);
  const auto edge = [](int64_t value) { return static_cast<GLint>(value); };
  if (flipped != 0) {
    // Texture row r is row height - 1 - r of the flipped one, which goes to the window upside down.
    const int64_t height = slot->imageHeight;
    return device::BlitTexture(flipped,
                               {edge(source.x0), edge(height - source.y1), edge(source.x1), edge(height - source.y0)},
                               {edge(box.x0), edge(box.y1), edge(box.x1), edge(box.y0)}, framebuffer);
  }
  return device::BlitTexture(slot->texture, {edge(source.x0), edge(source.y0), edge(source.x1), edge(source.y1)},
                             {edge(box.x0), edge(box.y0), edge(box.x1), edge(box.y1)}, framebuffer);
}

}  // namespace

bool DrawRectangleDirectly(const DrawKey& key, const PolygonVertex* v, int32_t count) {
  GraphicsState* g = Graphics();
  if (g == nullptr || count != 4) return false;
  // Texturing is on for any sprite; a slot without a texture binds none, which leaves the vertex
  // colour as it is.
  const SpriteSlot* slot = SlotOf(key.sprite);
  const bool textured = slot != nullptr && slot->texture != 0;
  if (!PlainState(key.sprite >= 0)) return false;
  int64_t x[4];
  int64_t y[4];
  Box box;
  if (!WindowRectangle(g->render, v, x, y, &box)) return false;
  return textured ? Copy(*g, key, v, x, y, box) : Clear(*g, key, v, box);
}

}  // namespace kvn
