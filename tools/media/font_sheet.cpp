// Draws DejaVu Sans Mono Bold, widened to suit the 16-pixel cells the game prints in, one
// glyph centred in each cell. Glyphs keep a blank column at both cell edges, so the font
// measurement of the runtime gives every glyph its ink width plus one pixel of spacing.
#include "tools/media/font_sheet.h"

#include <cmath>

namespace mediagen {

namespace {

constexpr int kCell = 16;
constexpr double kPixelSize = 14.5;  // em height in pixels
constexpr double kWiden = 1.5;       // horizontal stretch of the mono face
constexpr double kBaseline = 12;     // baseline row inside a cell

}  // namespace

Surface DrawFontSheet() {
  Surface surface = NewSurface(16 * kCell, 8 * kCell);
  Context context = NewContext(surface);
  cairo_t* cr = context.get();

  cairo_set_font_face(cr, FontFace(Typeface::MonoBold));
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, kPixelSize * kWiden, kPixelSize);
  cairo_set_font_matrix(cr, &matrix);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  SetColour(cr, 0xffffff);

  for (int code = 33; code < 127; ++code) {
    const char text[2] = {static_cast<char>(code), 0};
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    // Centre the ink, not the advance, on whole pixels so stems stay sharp.
    const double left = std::round((kCell - extents.width) / 2 - extents.x_bearing);
    const int column = code % 16;
    const int row = code / 16;
    cairo_save(cr);
    cairo_rectangle(cr, column * kCell + 1, row * kCell, kCell - 2, kCell);
    cairo_clip(cr);
    cairo_move_to(cr, column * kCell + left, row * kCell + kBaseline);
    cairo_show_text(cr, text);
    cairo_restore(cr);
  }
  return surface;
}

}  // namespace mediagen
