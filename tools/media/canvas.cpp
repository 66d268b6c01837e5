// Cairo surfaces, the DejaVu faces and the deterministic PNG writer of the media generator.
#include "tools/media/canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "tools/media/output_file.h"

namespace mediagen {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

FT_Library FreeType() {
  // The library is created once, on first use. If creation throws, the static is left
  // uninitialised and the next call tries again.
  static FT_Library library = [] {
    FT_Library created = nullptr;
    if (FT_Init_FreeType(&created) != 0) throw std::runtime_error("FreeType cannot start");
    return created;
  }();
  return library;
}

cairo_font_face_t* LoadFace(const char* file) {
  const std::string path = std::string(kFontFolder) + file;
  FT_Face face = nullptr;
  // Neither the face nor the library is released; FontFace keeps the result for the rest of the
  // run.
  if (FT_New_Face(FreeType(), path.c_str(), 0, &face) != 0) {
    throw std::runtime_error("cannot load the font " + path + " (package fonts-dejavu-core)");
  }
  return cairo_ft_font_face_create_for_ft_face(face, 0);
}

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  // The I/O pointer is the vector that WritePng hands to png_set_write_fn; libpng's output is
  // appended to it piece by piece.
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

Surface NewSurface(int width, int height) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  // On failure Cairo returns an error surface rather than null, so the status is what must be
  // checked.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error("cannot create a drawing surface");
  }
  return surface;
}

Context NewContext(const Surface& surface) { return Context(cairo_create(surface.get())); }

cairo_font_face_t* FontFace(Typeface typeface) {
  // Both faces load on the first call, whichever one is asked for, so a missing file throws at
  // that call. Any value other than SansBold gives the mono face.
  static cairo_font_face_t* sans = LoadFace("DejaVuSans-Bold.ttf");
  static cairo_font_face_t* mono = LoadFace("DejaVuSansMono-Bold.ttf");
  return typeface == Typeface::SansBold ? sans : mono;
}

void SetColour(cairo_t* cr, uint32_t rgb, double alpha) {
  // Each byte of 0xRRGGBB is scaled to 0..1: 0x336699 gives 0.2, 0.4 and 0.6.
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

void AddColourStop(cairo_pattern_t* pattern, double offset, uint32_t rgb, double alpha) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                                    (rgb & 0xFF) / 255.0, alpha);
}

void FillAndOutline(cairo_t* cr, uint32_t fill, uint32_t outline, double width) {
  SetColour(cr, fill);
  // The preserving fill keeps the path for the stroke, which then clears it. Stroking second puts
  // the outline over the fill's edge.
  cairo_fill_preserve(cr);
  SetColour(cr, outline);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
  // Restore undoes the scale before anything is stroked, so only the path is stretched into an
  // ellipse and later line widths stay unscaled. The new sub-path keeps the arc from being joined
  // to the previous point.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

void OutlinedStroke(cairo_t* cr, uint32_t fill, uint32_t outline, double width, double border) {
  // Cap and join stay set on the context after the call returns.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColour(cr, outline);
  cairo_set_line_width(cr, width + 2 * border);
  // The wider stroke goes first and keeps the path, so the narrower fill-colour stroke over it
  // leaves `border` of outline on each side.
  cairo_stroke_preserve(cr);
  SetColour(cr, fill);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void WritePng(const Surface& surface, const std::string& path) {
  // Pending drawing must be flushed before the pixels are read straight from memory.
  cairo_surface_flush(surface.get());
  const int width = cairo_image_surface_get_width(surface.get());
  const int height = cairo_image_surface_get_height(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());

  // Cairo keeps native-endian premultiplied ARGB words; PNG wants straight RGBA bytes.
  std::vector<png_byte> rgba(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    // Rows are `stride` bytes apart, which may be more than width times 4.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t argb = row[x];
      const unsigned a = argb >> 24;
      png_byte* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // Channel c = 0, 1, 2 takes bits 16, 8 and 0 of the word: red, green and blue.
        const unsigned premultiplied = (argb >> (16 - 8 * c)) & 0xFF;
        // Dividing by alpha with rounding undoes premultiplication: a = 128 and p = 64 give (16320
        // + 64) / 128 = 128. A fully transparent pixel gets zero colour, so identical images give
        // identical bytes.
        out[c] = a == 0 ? 0 : static_cast<png_byte>(std::min(255u, (premultiplied * 255 + a / 2) / a));
      }
      out[3] = static_cast<png_byte>(a);
    }
  }

  std::vector<unsigned char> encoded;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, which then frees both structs and
  // throws.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot encode " + path);
  }
  // Output collects in `encoded` and is written to the file only after encoding has finished.
  png_set_write_fn(png, &encoded, AppendPngBytes, nullptr);
  png_set_compression_level(png, 9);
  // Rows go unfiltered: the game decodes its pictures while it starts, and undoing the filters
  // costs it half the decoding time, where they save drawn pictures like these a few per cent.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are read from the tightly packed buffer, width times 4 bytes apart.
  for (int y = 0; y < height; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * width * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  WriteFileBytes(encoded, path);
}

}  // namespace mediagen
