// The BRISKWELL logo: a night-sky backdrop, a round badge with a leaning "B" and speed lines,
// and the gold word mark with its "GAMES" line.
#include "tools/media/logo.h"

#include <cmath>
#include <cstdint>

namespace mediagen {

namespace {

// One colour per part of the logo: the sky, rim, badge and word pairs each feed a two-stop
// gradient, and the rest are flat fills or tinted with an alpha at the call.
struct LogoPalette {
  uint32_t skyTop, skyBottom, glow, star, badgeInner, badgeOuter, rimLight, rimDark, letter, speed, wordTop, wordBottom,
      wordOutline, tagline;
};
// The values fill the fields by position, so reordering either the struct or this list silently
// swaps colours.
constexpr LogoPalette kLogo = {0x22154a, 0x0c0b1c, 0x5b3aa8, 0xdfe6ff, 0x2a8fd8, 0x163f8c, 0xffe486,
                               0xd98a1e, 0xffffff, 0x9fe0ff, 0xffe98a, 0xff9326, 0x2a1204, 0xa9b8ff};

// Stars of the backdrop: x, y, radius, brightness.
struct Star {
  double x, y, r, alpha;
};
// Every star lies above row 420, inside the sky, so none is lost under the flat band that Backdrop
// paints last.
constexpr Star kStars[] = {
    {42, 38, 1.2, 0.9},   {118, 92, 0.8, 0.6},  {196, 30, 1.0, 0.7},  {88, 210, 0.9, 0.5}, {30, 300, 1.1, 0.6},
    {150, 360, 0.8, 0.4}, {540, 40, 1.3, 0.9},  {600, 120, 0.9, 0.6}, {470, 78, 0.8, 0.5}, {588, 260, 1.0, 0.6},
    {520, 340, 0.8, 0.4}, {612, 380, 1.1, 0.5}, {250, 70, 0.7, 0.5},  {400, 24, 0.9, 0.7}, {70, 140, 0.7, 0.5},
    {560, 190, 0.7, 0.5}, {20, 400, 0.8, 0.35}, {630, 20, 0.8, 0.6},  {352, 60, 0.6, 0.4}, {110, 20, 0.6, 0.5},
};

// The sky gradient ends on skyBottom at kLogoCalmTop, the same colour as the band painted last.
// The join between sky and band therefore shows no step.
void Backdrop(cairo_t* cr) {
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, kLogoCalmTop);
  AddColourStop(sky, 0, kLogo.skyTop);
  AddColourStop(sky, 1, kLogo.skyBottom);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);

  // The glow fades from alpha 0.55 at its centre to nothing at radius 240. It would reach row 430,
  // so the rectangle stops it at kLogoCalmTop.
  cairo_pattern_t* glow = cairo_pattern_create_radial(320, 190, 0, 320, 190, 240);
  AddColourStop(glow, 0, kLogo.glow, 0.55);
  AddColourStop(glow, 1, kLogo.glow, 0);
  cairo_set_source(cr, glow);
  cairo_rectangle(cr, 0, 0, 640, kLogoCalmTop);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);

  for (const Star& star : kStars) {
    // Starting a new sub-path keeps the arc from being joined by a line to the previous point;
    // each fill then clears the path for the next star.
    cairo_new_sub_path(cr);
    cairo_arc(cr, star.x, star.y, star.r, 0, 2 * M_PI);
    SetColour(cr, kLogo.star, star.alpha);
    cairo_fill(cr);
  }
  // Painted last, this band covers rows 420 to 480 with one flat colour, whatever was drawn there
  // before.
  SetColour(cr, kLogo.skyBottom);
  cairo_rectangle(cr, 0, kLogoCalmTop, 640, 480 - kLogoCalmTop);
  cairo_fill(cr);
}

// Layers are drawn back to front: shadow, rim disc, inner disc with a thin outline, speed lines,
// the letter's shadow, then the letter itself.
void Badge(cairo_t* cr) {
  constexpr double cx = 320, cy = 170, radius = 92;
  // Soft shadow under the badge.
  cairo_new_sub_path(cr);
  // The shadow has the rim disc's radius, offset 6 right and 8 down, so only its lower-right edge
  // shows past the rim.
  cairo_arc(cr, cx + 6, cy + 8, radius + 8, 0, 2 * M_PI);
  SetColour(cr, 0x000000, 0.35);
  cairo_fill(cr);

  cairo_pattern_t* rim = cairo_pattern_create_linear(cx, cy - radius, cx, cy + radius);
  AddColourStop(rim, 0, kLogo.rimLight);
  AddColourStop(rim, 1, kLogo.rimDark);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, radius + 8, 0, 2 * M_PI);
  cairo_set_source(cr, rim);
  cairo_fill(cr);
  cairo_pattern_destroy(rim);

  // The gradient runs from a small circle up and left of centre out to the full disc, so the badge
  // looks lit from the top left.
  cairo_pattern_t* inner = cairo_pattern_create_radial(cx - 30, cy - 40, 10, cx, cy, radius);
  AddColourStop(inner, 0, kLogo.badgeInner);
  AddColourStop(inner, 1, kLogo.badgeOuter);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_set_source(cr, inner);
  // Preserving the path lets the same circle be stroked as a 2-pixel dark outline.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(inner);
  SetColour(cr, kLogo.rimDark);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);

  // Speed lines trailing the letter: it is brisk.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColour(cr, kLogo.speed, 0.9);
  // Each row is {y, left x, right x}. The lines sit at y 140, 172 and 204, left of the letter,
  // which is nudged 14 pixels right of centre.
  const double lines[3][3] = {{cy - 30, 250, 292}, {cy + 2, 238, 286}, {cy + 34, 254, 290}};
  for (const auto& line : lines) {
    cairo_set_line_width(cr, 7);
    cairo_move_to(cr, line[1], line[0]);
    cairo_line_to(cr, line[2], line[0]);
    cairo_stroke(cr);
  }

  cairo_save(cr);
  cairo_set_font_face(cr, FontFace(Typeface::SansBold));
  cairo_matrix_t slant;
  // The matrix maps x to 150x - 34y and y to 150y. Glyph ink above the baseline has negative y, so
  // its top moves right and the letter leans forward at a 150-pixel size.
  cairo_matrix_init(&slant, 150, 0, -34, 150, 0, 0);
  cairo_set_font_matrix(cr, &slant);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, "B", &extents);
  // The ink box is centred on the badge. Since y_bearing is negative, subtracting it puts the
  // vertical middle of the ink on cy.
  const double x = cx - extents.width / 2 - extents.x_bearing + 14;
  const double y = cy - extents.height / 2 - extents.y_bearing;
  // A dark copy offset 4 right and 5 down is filled first, so the white letter lands on top of it.
  cairo_move_to(cr, x + 4, y + 5);
  cairo_text_path(cr, "B");
  SetColour(cr, 0x0a1d40, 0.6);
  cairo_fill(cr);
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, "B");
  SetColour(cr, kLogo.letter);
  cairo_fill_preserve(cr);
  SetColour(cr, kLogo.rimDark);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  // This restores the default font matrix, so WordMark does not inherit the slant.
  cairo_restore(cr);
}

// Adds the path of `text` centred on x, with extra spacing between its letters.
void SpacedTextPath(cairo_t* cr, const char* text, double centreX, double baseline, double spacing) {
  // The first pass measures the whole run. Spacing counts only between letters; for "GAMES" at 14
  // that adds 4 × 14 = 56 to the advances.
  double total = 0;
  for (const char* p = text; *p != 0; ++p) {
    const char letter[2] = {*p, 0};
    cairo_text_extents_t extents;
    cairo_text_extents(cr, letter, &extents);
    total += extents.x_advance + (p[1] != 0 ? spacing : 0);
  }
  double x = centreX - total / 2;
  for (const char* p = text; *p != 0; ++p) {
    const char letter[2] = {*p, 0};
    cairo_text_extents_t extents;
    cairo_text_extents(cr, letter, &extents);
    // All letters go into one path, which the caller fills or strokes in one call.
    cairo_move_to(cr, x, baseline);
    cairo_text_path(cr, letter);
    x += extents.x_advance + spacing;
  }
}

void WordMark(cairo_t* cr) {
  cairo_set_font_face(cr, FontFace(Typeface::SansBold));
  cairo_set_font_size(cr, 66);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  cairo_save(cr);
  // The shadow path is built and filled inside save and restore, so the 4,5 offset does not carry
  // over to the word drawn next.
  cairo_translate(cr, 4, 5);
  SpacedTextPath(cr, "BRISKWELL", 320, 348, 4);
  SetColour(cr, 0x000000, 0.45);
  cairo_fill(cr);
  cairo_restore(cr);

  // The 7-pixel stroke is laid down first and the fill then covers its inner half, leaving an
  // outline about 3.5 pixels wide outside the letters.
  SpacedTextPath(cr, "BRISKWELL", 320, 348, 4);
  SetColour(cr, kLogo.wordOutline);
  cairo_set_line_width(cr, 7);
  cairo_stroke_preserve(cr);
  // The gold runs from row 300 down to 350, around the baseline at 348.
  cairo_pattern_t* gold = cairo_pattern_create_linear(0, 300, 0, 350);
  AddColourStop(gold, 0, kLogo.wordTop);
  AddColourStop(gold, 1, kLogo.wordBottom);
  cairo_set_source(cr, gold);
  cairo_fill(cr);
  cairo_pattern_destroy(gold);

  cairo_set_font_size(cr, 22);
  SpacedTextPath(cr, "GAMES", 320, 392, 14);
  SetColour(cr, kLogo.tagline);
  cairo_fill(cr);
  cairo_set_line_width(cr, 2);
  // The two rules span 180–262 and 378–460, each 58 to 140 pixels from centre x 320, framing
  // "GAMES" symmetrically.
  cairo_move_to(cr, 180, 384);
  cairo_line_to(cr, 262, 384);
  cairo_move_to(cr, 378, 384);
  cairo_line_to(cr, 460, 384);
  SetColour(cr, kLogo.tagline, 0.6);
  cairo_stroke(cr);
}

}  // namespace

// The call order is the layer order: anything drawn later covers the earlier parts.
Surface DrawLogo() {
  Surface surface = NewSurface(640, 480);
  Context context = NewContext(surface);
  Backdrop(context.get());
  Badge(context.get());
  WordMark(context.get());
  return surface;
}

}  // namespace mediagen
