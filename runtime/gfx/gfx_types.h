// The records of the 2D graphics that the graphics state holds: sprite slots (with the font
// textures above the script sprites), font glyph tables, tiled backdrops and off-screen surfaces,
// and the fixed sizes of their tables.
#pragma once

#include <array>
#include <cstdint>

namespace kvn {

constexpr int32_t kSpriteTableSize = 65537;
constexpr int32_t kLastScriptSprite = 65503;  // sprites 0 to 65503 belong to scripts
constexpr int32_t kFontTextureBase = 65504;   // font slot n keeps its texture in entry 65504 + n
constexpr int32_t kFontSlots = 32;
constexpr int32_t kBackdropCount = 8;
constexpr int32_t kBackdropTiles = 8;  // tiles per backdrop in each direction
constexpr int32_t kSurfaceCount = 32;

constexpr int32_t kDefaultFontColourKey = 0x000000;

// One entry of the sprite table. imageWidth 0 means the slot is empty.
struct SpriteSlot {
  uint32_t texture = 0;
  uint32_t mipTexture = 0;  // square mip-mapped copy for the 3D engine, made on first use; sprites only
  // The image flipped upside down (top row first, as windows keep theirs), made for copies into
  // the window; 0 until made, and again once the picture changes.
  uint32_t flippedTexture = 0;
  float scaleX = 0;  // imageWidth / textureWidth
  float scaleY = 0;  // imageHeight / textureHeight
  int16_t textureWidth = 0;
  int16_t textureHeight = 0;
  int16_t imageWidth = 0;
  int16_t imageHeight = 0;
  int16_t frameWidth = 0;  // animation frame size; survives release and reload
  int16_t frameHeight = 0;
  int16_t lowestAlpha = -1;  // the lowest alpha among the image's texels once read; -1 not known
  uint8_t alphaReads = 0;    // reads of the texture for lowestAlpha since the slot was loaded
  uint8_t flippedMade = 0;   // flipped copies made since the slot was loaded
  // The texture gave up its storage while the flipped texture holds the whole picture (see
  // RestoreTexture); it keeps its name, and keptParameters its filters and wraps.
  bool onlyFlipped = false;
  uint16_t keptParameters[4] = {};
};

struct GlyphRecord {
  uint8_t left = 0;   // first inked column inside the cell
  uint8_t width = 0;  // advance in kerning mode
  float s0 = 0;       // texture coordinate of the glyph's left edge
  float s1 = 0;       // and of its right edge
};

struct FontSlot {
  std::array<GlyphRecord, 256> glyphs{};
};

// An image too large for one texture, cut into square tiles indexed [column][row].
struct Backdrop {
  uint32_t tileTexture[kBackdropTiles][kBackdropTiles] = {};
  int16_t tileTextureWidth[kBackdropTiles][kBackdropTiles] = {};
  int16_t tileTextureHeight[kBackdropTiles][kBackdropTiles] = {};
  int16_t tileImageWidth[kBackdropTiles][kBackdropTiles] = {};
  int16_t tileImageHeight[kBackdropTiles][kBackdropTiles] = {};
  int8_t columns = 0;  // 0: the backdrop is empty
  int8_t rows = 0;
};

struct OffscreenSurface {
  uint32_t framebuffer = 0;
  uint32_t depthBuffer = 0;
  int32_t previousBinding = -1;  // framebuffer bound before this one; -1 while not bound
  int32_t width = 0;             // power-of-two size given at creation
  int32_t height = 0;
  int32_t sprite = -1;  // the sprite whose texture receives the drawing
};

}  // namespace kvn
