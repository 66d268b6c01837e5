// Lays out the contact sheet. The play-field mock-up cuts the sheets exactly as the game
// does (tile regions, 32-pixel frames, bones at cell centres, the HUD panels), so what is
// seen here is what a player sees.
#include "tools/media/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/media/maze.h"

namespace mediagen {

namespace {

constexpr int kSheetWidth = 1340;
constexpr int kSheetHeight = 1720;
constexpr uint32_t kBackground = 0x202226, kLabel = 0xc8ccd6, kFrameLine = 0x50545e;

// Text is drawn with its baseline at y.
void Label(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_set_font_face(cr, FontFace(Typeface::SansBold));
  cairo_set_font_size(cr, 13);
  SetColour(cr, kLabel);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// Draws the (sx, sy, w, h) part of `image` at (x, y), enlarged `zoom` times without smoothing.
void Blit(cairo_t* cr, cairo_surface_t* image, double sx, double sy, double w, double h, double x, double y,
          double zoomX, double zoomY) {
  // The clip limits painting to the chosen part; without it, the rest of the source surface would
  // be painted too.
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w * std::fabs(zoomX), h * zoomY);
  cairo_clip(cr);
  // A negative zoomX mirrors the part, as the game does for the left-facing row.
  cairo_translate(cr, zoomX < 0 ? x + w * -zoomX : x, y);
  // With w = 32 and zoomX = -2 the origin moves to x + 64, and the negative scale draws the part
  // leftwards back to x.
  cairo_scale(cr, zoomX, zoomY);
  // Offsetting the source by (-sx, -sy) puts the part's corner at the origin. Nearest filtering
  // keeps each source pixel a sharp square.
  cairo_set_source_surface(cr, image, -sx, -sy);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
}

void Enlarged(cairo_t* cr, const Surface& image, double x, double y, int zoom, const std::string& caption, int grid) {
  const int w = cairo_image_surface_get_width(image.get());
  const int h = cairo_image_surface_get_height(image.get());
  // A checkerboard shows which pixels are transparent.
  for (int cy = 0; cy < h * zoom; cy += 8) {
    for (int cx = 0; cx < w * zoom; cx += 8) {
      // Squares alternate by (cx + cy) / 8; the min calls trim the last row and column to the
      // image's edge.
      SetColour(cr, ((cx + cy) / 8) % 2 == 0 ? 0x3a3d44 : 0x30333a);
      cairo_rectangle(cr, x + cx, y + cy, std::min(8, w * zoom - cx), std::min(8, h * zoom - cy));
      cairo_fill(cr);
    }
  }
  Blit(cr, image.get(), 0, 0, w, h, x, y, zoom, zoom);
  if (grid > 0) {
    SetColour(cr, kFrameLine);
    cairo_set_line_width(cr, 1);
    for (int gx = 0; gx <= w; gx += grid) {
      // The half-pixel offset centres each one-pixel line on a pixel column so it stays sharp.
      // Lines fall every `grid` source pixels, including both outer edges when the size is a
      // multiple of grid.
      cairo_move_to(cr, x + gx * zoom + 0.5, y);
      cairo_line_to(cr, x + gx * zoom + 0.5, y + h * zoom);
    }
    for (int gy = 0; gy <= h; gy += grid) {
      cairo_move_to(cr, x, y + gy * zoom + 0.5);
      cairo_line_to(cr, x + w * zoom, y + gy * zoom + 0.5);
    }
    cairo_stroke(cr);
  }
  Label(cr, x, y - 6, caption);
}

// Ink columns of a font cell, measured as the runtime's font loader measures them.
struct GlyphSpan {
  int left, width;
};
GlyphSpan MeasureGlyph(cairo_surface_t* font, int code) {
  const unsigned char* data = cairo_image_surface_get_data(font);
  const int stride = cairo_image_surface_get_stride(font);
  // The font sheet holds 16 by 16 cells of 16 pixels each; code 65 sits in column 1, row 4, with
  // its corner at (16, 64).
  const int ox = (code % 16) * 16, oy = (code / 16) * 16;
  int first = -1, last = -1;
  for (int x = 0; x < 16; ++x) {
    for (int y = 0; y < 16; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + (oy + y) * stride);
      // Only the alpha byte counts as ink.
      if ((row[ox + x] >> 24) != 0) {
        if (first < 0) first = x;
        last = x;
      }
    }
  }
  // An empty cell keeps the full 16 columns.
  if (first < 0) return {0, 16};
  const int width = last - first + 1;
  // One column of spacing is added unless the ink reaches the cell's right edge: ink in columns 3
  // to 9 gives left 3 and width 8.
  return {first, first + width < 16 ? width + 1 : width};
}

// Prints like the game: fixed 16-pixel cells, or measured widths in kerning mode.
void PrintText(cairo_t* cr, const Surface& font, const std::string& text, double x, double y, bool kerning,
               int zoom = 1) {
  // A space has no ink, so in kerning mode it takes the width of 'j' instead.
  const GlyphSpan space = MeasureGlyph(font.get(), 'j');
  for (const char ch : text) {
    // Bytes above 127 fold onto the first 128 cells.
    const int code = static_cast<unsigned char>(ch) % 128;
    GlyphSpan span = kerning ? MeasureGlyph(font.get(), code) : GlyphSpan{0, 16};
    if (kerning && code == ' ') span = {0, space.width};
    Blit(cr, font.get(), (code % 16) * 16 + span.left, (code / 16) * 16, span.width, 16, x, y, zoom, zoom);
    x += span.width * zoom;
  }
}

void Quad(cairo_t* cr, const Surface& sheet, int sx, int sy, int size, double x, double y, double drawn,
          bool mirrored = false) {
  // Zoom is drawn size over source size: a 16-pixel bone drawn at 32 is doubled.
  const double zoom = drawn / size;
  Blit(cr, sheet.get(), sx, sy, size, size, x, y, mirrored ? -zoom : zoom, zoom);
}

void RedPanel(cairo_t* cr, double x0, double y0, double x1, double y1) {
  SetColour(cr, 0xff0000, 0.5);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  cairo_fill(cr);
}

// A moment of play: the start of a level, penguins about, one of them eating a fish.
void PlayField(cairo_t* cr, const MediaSet& media, double ox, double oy) {
  cairo_save(cr);
  cairo_translate(cr, ox, oy);
  for (int y = 0; y < kMapHeight; ++y) {
    for (int x = 0; x < kMapWidth; ++x) {
      const char cell = kMazeRows[y][x];
      // 'B' cells take the tile at (0, 0), 'G' cells the one at (32, 32), and all other cells (0,
      // 32).
      const int sx = cell == 'G' ? 32 : 0, sy = cell == 'B' ? 0 : 32;
      Quad(cr, media.tiles, sx, sy, 32, x * 32, y * 32, 32);
    }
  }
  int bones = 0;
  for (int y = 0; y < kMapHeight && bones < 32; ++y) {
    for (int x = 0; x < kMapWidth && bones < 32; ++x) {
      // A fixed pattern over '.' cells places at most 32 bones and spares the cell where a dog
      // stands. The 8-pixel offsets centre a 16-pixel bone in its 32-pixel cell.
      if (kMazeRows[y][x] == '.' && (x * 7 + y * 3) % 4 == 0 && !(x == 10 && y == 7)) {
        Quad(cr, media.bone, 0, 0, 16, x * 32 + 8, y * 32 + 8, 16);
        ++bones;
      }
    }
  }
  struct Walker {
    double x, y;
    int row, frame;
    bool mirrored;
  };
  // Each walker takes its image from sheet column `frame` and row `row`; the last one is drawn
  // mirrored.
  const Walker penguins[] = {{1 * 32 + 12, 4 * 32, 0, 1, false},
                             {18 * 32, 10 * 32 - 10, 1, 2, false},
                             {4 * 32, 12 * 32 + 4, 2, 3, false},
                             {15 * 32 - 8, 1 * 32, 0, 0, true}};
  for (const Walker& p : penguins) Quad(cr, media.penguin, 32 * p.frame, 32 * p.row, 32, p.x, p.y, 32, p.mirrored);
  // This penguin, with the fish drawn over it, makes the eating moment. A second fish lies at cell
  // (4, 10) at double size.
  Quad(cr, media.penguin, 32, 32, 32, 15 * 32, 13 * 32, 32);
  Quad(cr, media.fish, 0, 0, 16, 15 * 32 + 8, 13 * 32 + 4, 16);
  Quad(cr, media.fish, 0, 0, 16, 4 * 32, 10 * 32, 32);

  RedPanel(cr, 240, 24, 400, 56);
  // Two fish, at x 288 and 320, sit inside the upper panel.
  for (int k = 0; k < 2; ++k) Quad(cr, media.fish, 0, 0, 16, 320 - 32 + 32 * k, 24, 32);
  // Ten 16-pixel cells make 160 pixels, so starting at 320 - 80 centres the score on x = 320,
  // across the panel's 240 to 400.
  PrintText(cr, media.font, "SCORE 1230", 320 - 8 * 10, 8, false);
  PrintText(cr, media.font, "LIVES", 280, 424, false);
  RedPanel(cr, 256, 440, 384, 472);
  // Two dog frames fill the lives panel, and a third stands in the maze at the cell the bones
  // skip.
  Quad(cr, media.dog, 64, 0, 32, 288, 440, 32);
  Quad(cr, media.dog, 64, 0, 32, 320, 440, 32);
  Quad(cr, media.dog, 64, 0, 32, 10 * 32 + 12, 7 * 32, 32);
  PrintText(cr, media.font, ".", 624, 0, false);
  cairo_restore(cr);
}

void Waveform(cairo_t* cr, const std::string& name, const Pcm& pcm, double x, double y, double w, double h) {
  SetColour(cr, 0x15171a);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  // Lines at -3 dBFS, the level the sounds are made to peak at.
  const double mid = y + h / 2, limit = h / 2 * std::pow(10.0, -3.0 / 20);
  SetColour(cr, 0x5a3030);
  cairo_rectangle(cr, x, mid - limit, w, 1);
  cairo_rectangle(cr, x, mid + limit, w, 1);
  cairo_fill(cr);
  int peak = 0;
  for (const int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  SetColour(cr, 0x6fd0a0);
  const size_t n = pcm.samples.size();
  for (int column = 0; column < static_cast<int>(w); ++column) {
    // Each column covers the samples from n*column/w up to n*(column+1)/w, and at least one, so
    // short sounds still draw: with n = 300 and w = 600, each sample spans two columns.
    const size_t a = n * column / static_cast<size_t>(w),
                 b = std::max(a + 1, n * (column + 1) / static_cast<size_t>(w));
    // Low and high start at 0, so each bar reaches the centre line.
    int low = 0, high = 0;
    for (size_t i = a; i < b && i < n; ++i) {
      low = std::min(low, static_cast<int>(pcm.samples[i]));
      high = std::max(high, static_cast<int>(pcm.samples[i]));
    }
    // Bars are at least one pixel tall, so silence still shows as a line.
    cairo_rectangle(cr, x + column, mid - high / 32768.0 * h / 2, 1, std::max(1.0, (high - low) / 32768.0 * h / 2));
  }
  cairo_fill(cr);
  char caption[160];
  // max(1, peak) keeps a silent sound from reaching log10(0); silence then reads about -90.3 dBFS,
  // and a peak of 23197 reads -3.0.
  std::snprintf(caption, sizeof caption, "%s  %.2f s  peak %.1f dBFS", name.c_str(), static_cast<double>(n) / pcm.rate,
                20 * std::log10(std::max(1, peak) / 32768.0));
  Label(cr, x, y - 6, caption);
}

}  // namespace

Surface DrawContactSheet(const MediaSet& media) {
  Surface sheet = NewSurface(kSheetWidth, kSheetHeight);
  Context context = NewContext(sheet);
  cairo_t* cr = context.get();
  SetColour(cr, kBackground);
  // Painting the background first makes the whole sheet opaque before anything is laid over it.
  cairo_paint(cr);

  Enlarged(cr, media.logo, 20, 40, 1, "briskwell.png (1:1)", 0);
  // Sections sit at fixed pixel positions on the 1340 by 1720 sheet, with captions 6 pixels above
  // each.
  PlayField(cr, media, 680, 40);
  Label(cr, 680, 34, "play field mock-up (1:1)");

  Enlarged(cr, media.dog, 20, 560, 4, "osric/Doggy.png x4: right, down, up", 32);
  Enlarged(cr, media.penguin, 808, 560, 4, "osric/Penguin.png x4: right, down, up", 32);

  Enlarged(cr, media.font, 20, 980, 2, "font16.png x2", 16);
  Enlarged(cr, media.bone, 552, 980, 8, "osric/Bone.png x8", 0);
  Enlarged(cr, media.fish, 700, 980, 8, "osric/Fish.png x8", 0);
  Enlarged(cr, media.tiles, 848, 980, 4, "osric/bkg.png x4", 32);
  Enlarged(cr, media.map, 1124, 980, 8, "osric/map.png x8", 0);

  // Text as the game prints it, over the floor and wall tiles.
  const double textY = 1270;
  Label(cr, 20, textY - 6, "font16.png printed 1:1 and x2 over floor and wall");
  for (int x = 0; x < 20; ++x) {
    for (int y = 0; y < 3; ++y) {
      // Three rows of twenty tiles: the middle row uses the tile at (0, 0), the other two the one
      // at (0, 32).
      Quad(cr, media.tiles, 0, y == 1 ? 0 : 32, 32, 20 + 32 * x, textY + 32 * y, 32);
    }
  }
  PrintText(cr, media.font, "CONTACTING HISCORE SERVER", 28, textY + 8, false);
  PrintText(cr, media.font, "LEVEL 3  WOOF!  SCORE 1230", 28, textY + 40, false);
  // Only this line uses measured glyph widths; the others use fixed 16-pixel cells.
  PrintText(cr, media.font, "The quick brown fox [0-9]/:=()#!_-.", 28, textY + 72, true);
  PrintText(cr, media.font, "HISCORES 1. BRISK", 20, textY + 112, false, 2);

  for (size_t i = 0; i < media.effects.size(); ++i) {
    // Effects go two to a row, at x 700 or 1020, with rows 100 pixels apart.
    Waveform(cr, media.effects[i].file, media.effects[i].pcm, 700 + (i % 2) * 320, textY + (i / 2) * 100, 300, 70);
  }
  Waveform(cr, "music.mp3 (before encoding)", media.music, 20, textY + 330, 1300, 90);
  return sheet;
}

}  // namespace mediagen
