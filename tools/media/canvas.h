// Drawing surfaces of the media generator: Cairo image surfaces, the DejaVu faces text is
// drawn with, colour and shape helpers, and deterministic 8-bit RGBA PNG files written from
// a surface (fixed compression settings and no time stamp, so every build gives the same bytes).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

namespace mediagen {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;

// A transparent ARGB32 surface.
Surface NewSurface(int width, int height);
Context NewContext(const Surface& surface);

enum class Typeface { SansBold, MonoBold };

// The face is loaded from its DejaVu file by path and not through fontconfig, so that the
// glyphs drawn do not depend on what else is installed. Faces live until the program ends.
cairo_font_face_t* FontFace(Typeface typeface);

// Colours are written 0xRRGGBB as in the palettes.
void SetColour(cairo_t* cr, uint32_t rgb, double alpha = 1.0);

// A gradient stop in a palette colour.
void AddColourStop(cairo_pattern_t* pattern, double offset, uint32_t rgb, double alpha = 1.0);

// Fills the current path with `fill` and strokes its outline with `outline` of `width`.
void FillAndOutline(cairo_t* cr, uint32_t fill, uint32_t outline, double width);
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry);

// A round-capped stroke drawn twice: a wider one in the outline colour, then the fill colour.
void OutlinedStroke(cairo_t* cr, uint32_t fill, uint32_t outline, double width, double border);

// Writes the surface as an 8-bit RGBA PNG with straight (not premultiplied) alpha; the folder
// is created when missing. Throws std::runtime_error on failure.
void WritePng(const Surface& surface, const std::string& path);

}  // namespace mediagen
