// The maze layout and the tiles it is drawn with. The layout has a closed border, loops
// everywhere, corridors one cell wide and no dead end: a penguin never turns back, so a dead
// end would hold it for ever.
#include "tools/media/maze.h"

#include <cmath>
#include <cstdint>

namespace mediagen {

const char* const kMazeRows[kMapHeight] = {
    "BBBBBBBBBBBBBBBBBBBB", "B..................B", "B.GG.GGG.BB.GGG.GG.B", "B.GG.GGG.BB.GGG.GG.B",
    "B..................B", "B.GG.G.BBBBBB.G.GG.B", "B....G...BB...G....B", "BBBB.GGG....GGG.BBBB",
    "B....G...BB...G....B", "B.GG.G.BBBBBB.G.GG.B", "B..................B", "B.GG.G.BBBBBB.G.GG.B",
    "B.GG.G.BBBBBB.G.GG.B", "B..................B", "BBBBBBBBBBBBBBBBBBBB",
};

namespace {

struct TilePalette {
  uint32_t brick, brickLight, brickDark, mortar;
  uint32_t hedge, leafLight, leafDark, hedgeShadow;
  uint32_t floor, floorLight, floorDark, grout;
};
constexpr TilePalette kTiles = {
    0x2d5cbc, 0x5a88e0, 0x1d3f8c, 0x112658, 0x2f8a3c, 0x63c25a,
    0x1c5f28, 0x14461d, 0x4a4360, 0x575070, 0x433d58, 0x342f48,
};

// Leaf clusters of the hedge, in tile coordinates: x, y, radius. Drawn wrapped around the
// tile edges so that neighbouring hedge cells join without a seam.
struct Leaf {
  double x, y, r;
};
constexpr Leaf kLeaves[] = {
    {4, 4, 5},  {14, 2, 5},    {24, 5, 5.5}, {9, 12, 5.5}, {20, 13, 5}, {30, 14, 5},
    {3, 20, 5}, {13, 22, 5.5}, {24, 23, 5},  {7, 29, 5},   {18, 30, 5}, {28, 31, 4.5},
};

void BrickWall(cairo_t* cr) {
  SetColour(cr, kTiles.mortar);
  cairo_rectangle(cr, 0, 0, 32, 32);
  cairo_fill(cr);
  // Four courses of 16 by 8 bricks, every other course shifted by half a brick.
  for (int course = 0; course < 4; ++course) {
    const double y = course * 8;
    const double shift = course % 2 == 0 ? 0 : -8;
    for (int i = 0; i < 3; ++i) {
      const double x = shift + i * 16;
      SetColour(cr, kTiles.brick);
      cairo_rectangle(cr, x + 1, y + 1, 15, 7);
      cairo_fill(cr);
      SetColour(cr, kTiles.brickLight);
      cairo_rectangle(cr, x + 1, y + 1, 15, 1);
      cairo_rectangle(cr, x + 1, y + 1, 1, 7);
      cairo_fill(cr);
      SetColour(cr, kTiles.brickDark);
      cairo_rectangle(cr, x + 2, y + 7, 14, 1);
      cairo_rectangle(cr, x + 15, y + 2, 1, 6);
      cairo_fill(cr);
    }
  }
}

void HedgeWall(cairo_t* cr) {
  SetColour(cr, kTiles.hedgeShadow);
  cairo_rectangle(cr, 0, 0, 32, 32);
  cairo_fill(cr);
  // Each layer of leaves is smaller and moved up-left: light falls from the top left.
  const struct {
    uint32_t colour;
    double shift, shrink;
  } layers[] = {{kTiles.leafDark, 0, 0}, {kTiles.hedge, -0.7, 1.3}, {kTiles.leafLight, -1.4, 2.6}};
  for (const auto& layer : layers) {
    for (const Leaf& leaf : kLeaves) {
      for (int dx = -32; dx <= 32; dx += 32) {
        for (int dy = -32; dy <= 32; dy += 32) {
          cairo_new_sub_path(cr);
          cairo_arc(cr, leaf.x + dx + layer.shift, leaf.y + dy + layer.shift, leaf.r - layer.shrink, 0, 2 * M_PI);
        }
      }
    }
    SetColour(cr, layer.colour);
    cairo_fill(cr);
  }
}

void StoneFloor(cairo_t* cr) {
  SetColour(cr, kTiles.grout);
  cairo_rectangle(cr, 0, 0, 32, 32);
  cairo_fill(cr);
  for (int i = 0; i < 4; ++i) {
    const double x = (i % 2) * 16;
    const double y = (i / 2) * 16;
    SetColour(cr, (i == 0 || i == 3) ? kTiles.floor : kTiles.floorDark);
    cairo_rectangle(cr, x + 1, y + 1, 15, 15);
    cairo_fill(cr);
    SetColour(cr, kTiles.floorLight);
    cairo_rectangle(cr, x + 1, y + 1, 14, 1);
    cairo_fill(cr);
  }
}

}  // namespace

Surface DrawMapImage() {
  Surface surface = NewSurface(kMapWidth, kMapHeight);
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < kMapHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < kMapWidth; ++x) {
      const char cell = kMazeRows[y][x];
      row[x] = cell == 'B' ? 0xFF0000FFu : cell == 'G' ? 0xFF00FF00u : 0xFFFF0000u;
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

Surface DrawTileSheet() {
  Surface surface = NewSurface(64, 64);
  Context context = NewContext(surface);
  cairo_t* cr = context.get();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  const struct {
    double x, y;
    void (*draw)(cairo_t*);
  } tiles[] = {{0, 0, BrickWall}, {0, 32, StoneFloor}, {32, 32, HedgeWall}};
  for (const auto& tile : tiles) {
    cairo_save(cr);
    cairo_translate(cr, tile.x, tile.y);
    cairo_rectangle(cr, 0, 0, 32, 32);
    cairo_clip(cr);
    tile.draw(cr);
    cairo_restore(cr);
  }
  return surface;
}

}  // namespace mediagen
