// Primitives, sprite quads, the backdrop and the collision tests. Primitives are drawn shifted by 3/8
// pixel so that integer coordinates hit pixel centres; sprites are not.
#include "runtime/gfx/draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/sprites.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

constexpr float kPixelCentre = 0.375f;

// The sprite number is truncated toward zero; each drawing call does nothing when the slot comes
// back null.
SpriteSlot* DrawSlot(double sprite) { return SlotOf(TruncateToInt32(sprite)); }

// The primitive colour: the key colour gets alpha 0, others the global alpha. True for the key.
bool SetPrimitiveColour(const GraphicsState& g, int32_t colour) {
  const bool key = colour == g.spriteColourKey;
  // The global alpha is scaled to a byte by truncation, so 0.5 becomes 127.
  const auto alpha = static_cast<GLubyte>(key ? 0 : static_cast<int>(g.render.currentAlpha * 255));
  // The colour's low byte is red, then green, then blue, so 0x00FF00 draws green.
  SetCurrentColour(static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                   static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>(alpha) / 255.0f);
  return key;
}

// The global alpha's colour again after a primitive.
void RestoreColour(const GraphicsState& g) { SetCurrentColour(1, 1, 1, g.render.currentAlpha); }

// Binds the sprite for a quad with the filtering of the render state.
void BindForQuad(double sprite) {
  BindSprite(TruncateToInt32(sprite));
  // Filtering is set only when a sprite was actually bound; a boundSprite below 0 means none.
  if (Graphics()->render.boundSprite >= 0) ApplyFiltering();
}

// A quad of whole-pixel corners, taken round from the top right, as OpenGL's own quad primitive: the
// driver cuts it into the triangles it has always cut it into.
void DrawPixelQuad(int32_t left, int32_t top, int32_t right, int32_t bottom, float s0, float s1, float tTop,
                   float tBottom) {
  const auto l = static_cast<float>(left);
  const auto t = static_cast<float>(top);
  const auto r = static_cast<float>(right);
  const auto b = static_cast<float>(bottom);
  // The corners run top right, top left, bottom left, bottom right.
  const QuadVertex corners[4] = {{r, t, s1, tTop}, {l, t, s0, tTop}, {l, b, s0, tBottom}, {r, b, s1, tBottom}};
  device::DrawVertices(GL_QUADS, &corners[0].x, &corners[0].s, sizeof(QuadVertex), 4);
}

// Points and lines between pixel centres (shifted by kPixelCentre), untextured.
void DrawPixels(GLenum primitive, std::initializer_list<std::pair<int32_t, int32_t>> points) {
  // Room for two points only; each caller passes one point or two.
  float positions[4] = {};
  GLsizei count = 0;
  for (const auto& [x, y] : points) {
    positions[count * 2] = static_cast<float>(x) + kPixelCentre;
    positions[count * 2 + 1] = static_cast<float>(y) + kPixelCentre;
    ++count;
  }
  // No texture coordinates are passed, since these primitives are drawn with no sprite bound.
  device::DrawVertices(primitive, positions, nullptr, 2 * sizeof(float), count);
}

// Texture coordinates of one animation frame of a sheet.
struct FrameCell {
  int32_t fw = 0, fh = 0;
  float s0 = 0, s1 = 0, tTop = 0, tBottom = 0;
  int32_t originX = 0, originY = 0;  // the frame's top-left pixel in the sheet
};

bool FindFrame(const SpriteSlot& slot, int32_t frame, FrameCell* cell) {
  cell->fw = slot.frameWidth;
  cell->fh = slot.frameHeight;
  if (cell->fw == 0 || cell->fh == 0) return false;
  // An image 128 wide with 32-wide frames holds 4 frames per row, so frame 5 lies in row 1 and
  // column 1 with its origin at (32, 32). A frame wider than the image gives 0 per row, and the
  // frame number is then used as the column.
  const int32_t framesPerRow = slot.imageWidth / cell->fw;
  const int32_t row = framesPerRow != 0 ? frame / framesPerRow : 0;
  const int32_t column = framesPerRow != 0 ? frame % framesPerRow : frame;
  const auto tw = static_cast<float>(slot.textureWidth);
  const auto th = static_cast<float>(slot.textureHeight);
  cell->s0 = static_cast<float>(column * cell->fw) / tw;
  cell->s1 = cell->s0 + static_cast<float>(cell->fw) / tw;
  // The image's top line sits in texture row imageHeight - 1, so sheet row r begins imageHeight -
  // fh × (r + 1) rows up: for a 64-high image and 32-high frames, row 0 spans texture rows 32 to
  // 64.
  cell->tBottom = static_cast<float>(slot.imageHeight - cell->fh * (row + 1)) / th;
  cell->tTop = cell->tBottom + static_cast<float>(cell->fh) / th;
  cell->originX = column * cell->fw;
  cell->originY = row * cell->fh;
  return true;
}

// A quad turned counter-clockwise on the screen by `degrees` about its centre (cx, cy), its corners
// computed here in the target's pixels: the transform stays the projection alone.
struct TurnedQuad {
  float cx, cy, c, s;

  TurnedQuad(float centreX, float centreY, double degrees) : cx(centreX), cy(centreY) {
    // The angle is first rounded to float, and the cosine and sine are taken in float as well.
    const double radians = static_cast<double>(static_cast<float>(degrees)) * (3.14159265358979323846 / 180.0);
    c = std::cos(static_cast<float>(radians));
    s = std::sin(static_cast<float>(radians));
  }
  QuadVertex Corner(float dx, float dy, float u, float v) const {
    // With y growing downward, 90 degrees gives c = 0 and s = 1, so the corner at dx = 1, dy = 0
    // moves to (cx, cy - 1), straight up: a counter-clockwise turn as seen on the screen.
    return {c * dx + s * dy + cx, c * dy - s * dx + cy, u, v};
  }
};

}  // namespace

void DrawRect(double xIn, double yIn, double widthIn, double heightIn, double colour) {
  const GraphicsState* g = Graphics();
  if (g == nullptr) return;
  int32_t x = TruncateToInt32(xIn);
  int32_t y = TruncateToInt32(yIn);
  int32_t w = TruncateToInt32(widthIn);
  int32_t h = TruncateToInt32(heightIn);
  if (w < 0) {
    // A negative size flips the rectangle about its start: x = 10 with w = -4 becomes x = 7 and w
    // = 4, so the pixels covered are 7 to 10.
    x = x + w + 1;
    w = -w;
  }
  if (h < 0) {
    y = y + h + 1;
    h = -h;
  }
  const bool key = SetPrimitiveColour(*g, TruncateToInt32(colour));
  BindSprite(-1);
  // The key colour writes alpha 0 into the target, punching a hole into an off-screen surface.
  if (key) SetCapability(GL_ALPHA_TEST, false);
  const float left = static_cast<float>(x) + kPixelCentre;
  const float top = static_cast<float>(y) + kPixelCentre;
  // The sum is taken in 64 bits, so a large x plus w does not overflow int32.
  const float right = static_cast<float>(int64_t{x} + w) + kPixelCentre;
  const float bottom = static_cast<float>(int64_t{y} + h) + kPixelCentre;
  // The texture coordinates are 0 because BindSprite(-1) left no texture bound.
  DrawQuad({{left, bottom, 0, 0}, {right, bottom, 0, 0}, {right, top, 0, 0}, {left, top, 0, 0}});
  RestoreColour(*g);
  RestoreAlphaTest();
}

void DrawLine(double x1, double y1, double x2, double y2, double colour) {
  const GraphicsState* g = Graphics();
  if (g == nullptr) return;
  SetPrimitiveColour(*g, TruncateToInt32(colour));
  BindSprite(-1);
  DrawPixels(GL_LINES, {{TruncateToInt32(x1), TruncateToInt32(y1)}, {TruncateToInt32(x2), TruncateToInt32(y2)}});
  // The end point is set separately, since a line primitive may leave out its last pixel.
  DrawPixels(GL_POINTS, {{TruncateToInt32(x2), TruncateToInt32(y2)}});
  RestoreColour(*g);
}

void SetPixel(double x, double y, double colour) {
  const GraphicsState* g = Graphics();
  if (g == nullptr) return;
  SetPrimitiveColour(*g, TruncateToInt32(colour));
  BindSprite(-1);
  DrawPixels(GL_POINTS, {{TruncateToInt32(x), TruncateToInt32(y)}});
  RestoreColour(*g);
}

void DrawSprite(double sprite, double xIn, double yIn) {
  const SpriteSlot* slot = DrawSlot(sprite);
  if (slot == nullptr) return;
  BindForQuad(sprite);
  const int32_t x = TruncateToInt32(xIn);
  const int32_t y = TruncateToInt32(yIn);
  const int32_t w = slot->imageWidth;
  const int32_t h = slot->imageHeight;
  // The bottom of the quad gets t = 0 and its top gets scaleY, because the texture holds the
  // picture bottom row first.
  DrawPixelQuad(x, y, x + w, y + h, 0, slot->scaleX, slot->scaleY, 0);
}

void DrawSpriteStretched(double sprite, double xIn, double yIn, double widthIn, double heightIn) {
  const SpriteSlot* slot = DrawSlot(sprite);
  if (slot == nullptr) return;
  BindForQuad(sprite);
  const auto x = static_cast<float>(TruncateToInt32(xIn));
  const auto y = static_cast<float>(TruncateToInt32(yIn));
  const auto w = static_cast<float>(TruncateToInt32(widthIn));
  const auto h = static_cast<float>(TruncateToInt32(heightIn));
  const float sx = slot->scaleX;
  const float sy = slot->scaleY;
  // The quad covers x to x + w and y to y + h, with the whole picture, 0 to scaleX and 0 to
  // scaleY, stretched over it.
  DrawQuad({{x, y + h, 0, 0}, {x + w, y + h, sx, 0}, {x + w, y, sx, sy}, {x, y, 0, sy}});
}

void DrawSpriteScaled(double sprite, double x, double y, double zoomX, double zoomY) {
  const SpriteSlot* slot = DrawSlot(sprite);
  if (slot == nullptr) return;
  const int32_t w = slot->imageWidth;
  const int32_t h = slot->imageHeight;
  // The zoom grows the picture around its centre: for w = 32 and zoomX = 2, left = x - 16 and the
  // drawn width is 64.
  const int32_t left = TruncateToInt32(x) - TruncateToInt32(zoomX * w - w) / 2;
  const int32_t top = TruncateToInt32(y) - TruncateToInt32(zoomY * h - h) / 2;
  DrawSpriteStretched(sprite, left, top, TruncateToInt32(zoomX * w), TruncateToInt32(zoomY * h));
}

void DrawSpriteRotated(double sprite, double x, double y, double angle) {
  DrawSpriteRotatedScaled(sprite, x, y, angle, 1);
}

void DrawSpriteRotatedScaled(double sprite, double xIn, double yIn, double angle, double zoom) {
  const SpriteSlot* slot = DrawSlot(sprite);
  if (slot == nullptr) return;
  BindForQuad(sprite);
  const int32_t w = slot->imageWidth;
  const int32_t h = slot->imageHeight;
  const auto tw = static_cast<float>(slot->textureWidth);
  const auto th = static_cast<float>(slot->textureHeight);
  // Half of the zoomed size: the corners lie this far from the centre before turning.
  const float hw = static_cast<float>(w) * static_cast<float>(zoom) * 0.5f;
  const float hh = static_cast<float>(h) * static_cast<float>(zoom) * 0.5f;
  // The coordinates are kept half a texel inside the picture, at the centres of its edge texels.
  const float s0 = 0.5f / tw;
  const float s1 = (static_cast<float>(w) - 0.5f) / tw;
  const float t0 = 0.5f / th;
  const float t1 = (static_cast<float>(h) - 0.5f) / th;
  // The centre is the top-left corner plus half the unzoomed size, rounded down for odd sizes, so
  // zoom and turn both happen about that point.
  const TurnedQuad turned(static_cast<float>(TruncateToInt32(xIn) + (w >> 1)),
                          static_cast<float>(TruncateToInt32(yIn) + (h >> 1)), angle);
  DrawQuad({turned.Corner(-hw, hh, s0, t0), turned.Corner(hw, hh, s1, t0), turned.Corner(hw, -hh, s1, t1),
            turned.Corner(-hw, -hh, s0, t1)});
}

void DrawSpriteFrame(double sprite, double frame, double xIn, double yIn) {
  const SpriteSlot* slot = DrawSlot(sprite);
  FrameCell cell;
  if (slot == nullptr || !FindFrame(*slot, TruncateToInt32(frame), &cell)) return;
  BindForQuad(sprite);
  const int32_t x = TruncateToInt32(xIn);
  const int32_t y = TruncateToInt32(yIn);
  DrawPixelQuad(x, y, x + cell.fw, y + cell.fh, cell.s0, cell.s1, cell.tTop, cell.tBottom);
}

void DrawSpriteFrameStretched(double sprite, double frame, double xIn, double yIn, double widthIn, double heightIn) {
  const SpriteSlot* slot = DrawSlot(sprite);
  FrameCell cell;
  if (slot == nullptr || !FindFrame(*slot, TruncateToInt32(frame), &cell)) return;
  BindForQuad(sprite);
  const auto x = static_cast<float>(TruncateToInt32(xIn));
  const auto y = static_cast<float>(TruncateToInt32(yIn));
  const float w = static_cast<float>(TruncateToInt32(widthIn)) + 0.1f;
  const float h = static_cast<float>(TruncateToInt32(heightIn)) + 0.1f;
  DrawQuad({{x, y, cell.s0, cell.tTop},
            {x, y + h, cell.s0, cell.tBottom},
            {x + w, y + h, cell.s1, cell.tBottom},
            {x + w, y, cell.s1, cell.tTop}});
}

void DrawSpriteFrameRotatedScaled(double sprite, double frame, double xIn, double yIn, double angle, double zoom) {
  const SpriteSlot* slot = DrawSlot(sprite);
  FrameCell cell;
  if (slot == nullptr || !FindFrame(*slot, TruncateToInt32(frame), &cell)) return;
  BindForQuad(sprite);
  // The turning centre is the middle of one frame, measured from the given top-left corner.
  const auto cx = static_cast<float>(TruncateToInt32(xIn) + cell.fw / 2);
  const auto cy = static_cast<float>(TruncateToInt32(yIn) + cell.fh / 2);
  const float hw = static_cast<float>(cell.fw) * static_cast<float>(zoom) * 0.5f;
  const float hh = static_cast<float>(cell.fh) * static_cast<float>(zoom) * 0.5f;
  const TurnedQuad turned(cx, cy, angle);
  const float halfTexelS = 0.5f / static_cast<float>(slot->textureWidth);
  const float halfTexelT = 0.5f / static_cast<float>(slot->textureHeight);
  // The same half-texel inset as for the whole picture, applied inside the frame's cell.
  const float s0 = cell.s0 + halfTexelS;
  const float s1 = cell.s1 - halfTexelS;
  const float tBottom = cell.tBottom + halfTexelT;
  const float tTop = cell.tTop - halfTexelT;
  DrawQuad({turned.Corner(-hw, -hh, s0, tTop), turned.Corner(-hw, hh, s0, tBottom), turned.Corner(hw, hh, s1, tBottom),
            turned.Corner(hw, -hh, s1, tTop)});
}

void DrawBackdrop(int32_t n) {
  GraphicsState* g = Graphics();
  if (g == nullptr || n < 0 || n >= kBackdropCount) return;
  const Backdrop& backdrop = g->backdrops[static_cast<size_t>(n)];
  // A backdrop with no columns was never loaded, or it was released.
  if (backdrop.columns == 0) return;
  ForgetBoundTexture();  // the tiles are bound here, not through BindSprite
  // Blending off and full white at alpha 1 draw the tiles fully opaque.
  SetCapability(GL_BLEND, false);
  g->render.currentAlpha = 1.0f;
  SetCurrentColour(1, 1, 1, 1);
  SetCapability(GL_ALPHA_TEST, false);
  // Only the tile's own texture may take part in these quads.
  device::SecondUnitOff();
  SetCapability(GL_TEXTURE_2D, true);
  g->render.boundSprite = 0;  // so that the quads carry texture coordinates
  float x = 0;
  for (int32_t column = 0; column < backdrop.columns; ++column) {
    float y = 0;
    for (int32_t row = 0; row < backdrop.rows; ++row) {
      const uint32_t texture = backdrop.tileTexture[column][row];
      if (texture != 0) {
        device::BindTexture(texture);
        // The filters are set per tile, since each tile is a texture of its own.
        device::TexParameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        device::TexParameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        const auto iw = static_cast<float>(backdrop.tileImageWidth[column][row]);
        const auto ih = static_cast<float>(backdrop.tileImageHeight[column][row]);
        const float s = iw / static_cast<float>(backdrop.tileTextureWidth[column][row]);
        const float t = ih / static_cast<float>(backdrop.tileTextureHeight[column][row]);
        DrawQuad({{x, y + ih, 0, 0}, {x + iw, y + ih, s, 0}, {x + iw, y, s, t}, {x, y, 0, t}});
      }
      // y advances even past a missing tile, so the tiles below it keep their places.
      y += static_cast<float>(backdrop.tileTextureHeight[column][row]);
    }
    // Each column is as wide as its first row's tile.
    x += static_cast<float>(backdrop.tileTextureWidth[column][0]);
  }
  // The backdrop's texture and colour state are undone, so later sprites and primitives start from
  // the usual state.
  BindSprite(-1);
  SetCapability(GL_BLEND, false);
  g->render.currentAlpha = 1.0f;
  SetCurrentColour(1, 1, 1, 1);
  RestoreAlphaTest();
}

// ---- Collisions ----------------------------------------------------------------------------------

namespace {

// The slot's alpha mask (textureWidth × textureHeight bytes, texture rows), read once and cached.
const uint8_t* AlphaMask(int32_t sprite) {
  SpriteSlot* slot = SlotOf(sprite);
  // No mask means Overlap reports no collision.
  if (slot == nullptr || slot->texture == 0 || slot->textureWidth <= 0 || slot->textureHeight <= 0) return nullptr;
  GraphicsState& g = *Graphics();
  auto& cached = g.alphaMasks[static_cast<size_t>(sprite)];
  if (cached != nullptr) return cached.get();
  // At least 64 bytes are allocated, however small the texture.
  const size_t bytes = std::max<size_t>(static_cast<size_t>(slot->textureWidth) * slot->textureHeight, 64);
  // The () zero-fills the mask; a failed allocation leaves the cache empty, so the next call tries
  // again.
  cached.reset(new (std::nothrow) uint8_t[bytes]());
  if (cached == nullptr) return nullptr;
  // A texture cut to the driver's size limit is left unread: its mask stays see-through.
  ReadSpriteTexture(*slot, GL_ALPHA, cached.get());
  return cached.get();
}

struct Placed {
  const SpriteSlot* slot = nullptr;
  const uint8_t* mask = nullptr;
  int32_t x = 0, y = 0;              // screen position of the picture's top-left corner
  int32_t width = 0, height = 0;     // the picture (image or frame) size
  int32_t originX = 0, originY = 0;  // its top-left pixel in the sheet

  bool Visible(int64_t px, int64_t py) const {
    // Screen pixel (px, py) is mapped into the sheet, then to its texture row, counted from the
    // bottom, since the top line is row imageHeight - 1. A pixel outside the texture counts as
    // see-through.
    const int64_t sheetX = originX + px - x;
    const int64_t sheetY = originY + py - y;
    const int64_t row = slot->imageHeight - 1 - sheetY;
    if (sheetX < 0 || sheetX >= slot->textureWidth || row < 0 || row >= slot->textureHeight) return false;
    return mask[static_cast<size_t>(row * slot->textureWidth + sheetX)] != 0;
  }
};

bool Overlap(const Placed& a, const Placed& b) {
  const int64_t left = std::max(a.x, b.x);
  // For a at x = 10 width 20 and b at x = 25 width 20, the shared columns are 25 to 29.
  const int64_t right = std::min(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t top = std::max(a.y, b.y);
  const int64_t bottom = std::min(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  // Boxes that do not meet, or a missing mask, give no collision without testing any pixel.
  if (left >= right || top >= bottom || a.mask == nullptr || b.mask == nullptr) return false;
  for (int64_t py = top; py < bottom; ++py) {
    for (int64_t px = left; px < right; ++px) {
      // Each shared pixel is tested in turn until one is visible in both pictures.
      if (a.Visible(px, py) && b.Visible(px, py)) return true;
    }
  }
  return false;
}

// The picture of a sprite, or of one frame when frame >= 0 and the slot has a frame size.
bool Place(double sprite, int32_t frame, double x, double y, Placed* placed) {
  const int32_t n = TruncateToInt32(sprite);
  placed->slot = SlotOf(n);
  if (placed->slot == nullptr) return false;
  placed->x = TruncateToInt32(x);
  placed->y = TruncateToInt32(y);
  placed->width = placed->slot->imageWidth;
  placed->height = placed->slot->imageHeight;
  const int32_t fw = placed->slot->frameWidth;
  const int32_t fh = placed->slot->frameHeight;
  // Only a frame of 0 or more on a slot with a frame size selects a frame; otherwise the whole
  // picture is tested.
  if (frame >= 0 && fw > 0 && fh > 0) {
    // At least one frame per row: an image 100 wide with 32-wide frames holds 3 per row, so frame
    // 4 has its origin at (32, fh).
    const int32_t framesPerRow = std::max(placed->slot->imageWidth / fw, 1);
    placed->width = fw;
    placed->height = fh;
    placed->originX = frame % framesPerRow * fw;
    placed->originY = frame / framesPerRow * fh;
  }
  // A picture with no area cannot collide, so Place fails.
  if (placed->width <= 0 || placed->height <= 0) return false;
  placed->mask = AlphaMask(n);
  return true;
}

}  // namespace

bool SpriteCollision(double spriteA, double xA, double yA, double spriteB, double xB, double yB) {
  Placed a;
  Placed b;
  // A frame of -1 makes each sprite be tested as its whole picture.
  return Place(spriteA, -1, xA, yA, &a) && Place(spriteB, -1, xB, yB, &b) && Overlap(a, b);
}

bool FrameCollision(double spriteA, double frameA, double xA, double yA, double spriteB, double frameB, double xB,
                    double yB) {
  Placed a;
  Placed b;
  // Negative frames are raised to 0, so a slot with a frame size is always tested as one frame.
  return Place(spriteA, std::max(TruncateToInt32(frameA), 0), xA, yA, &a) &&
         Place(spriteB, std::max(TruncateToInt32(frameB), 0), xB, yB, &b) && Overlap(a, b);
}

}  // namespace kvn
