// The three image writers. libpng and libjpeg report errors through jump buffers; nothing with a
// destructor lives between a jump and its target.
#include "runtime/image/image_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/image/image_decoders.h"
#include "runtime/image/jpeg_session.h"

namespace kvn {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the name is lowered, so the suffix must be given in lower case; "Photo.PNG" matches ".png".
bool EndsWith(const char* name, const char* suffix) {
  const size_t n = std::strlen(name);
  const size_t m = std::strlen(suffix);
  if (n < m) return false;
  for (size_t i = 0; i < m; ++i) {
    if (Lower(name[n - m + i]) != suffix[i]) return false;
  }
  return true;
}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// ---- PNG ----

void WriteToFile(png_structp png, png_bytep data, png_size_t count) {
  // A short write raises a libpng error, which jumps back through PngFail to the setjmp in
  // WritePng.
  if (std::fwrite(data, 1, count, static_cast<FILE*>(png_get_io_ptr(png))) != count) png_error(png, "write");
}
void FlushFile(png_structp png) { std::fflush(static_cast<FILE*>(png_get_io_ptr(png))); }
// libpng's error handler must not return, so it jumps straight back to the setjmp.
[[noreturn]] void PngFail(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void PngIgnore(png_structp /*png*/, png_const_charp /*message*/) {}

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;
  // The info struct is passed only once it was created.
  ~PngWrite() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

bool WritePng(FILE* file, const ImageBuffer& image) {
  // The libpng structs live on the heap behind the unique_ptr, which is declared before setjmp, so
  // a jump back still destroys them.
  auto write = std::make_unique<PngWrite>();
  PngWrite* const w = write.get();
  w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngIgnore);
  if (w->png == nullptr) return false;
  w->info = png_create_info_struct(w->png);
  if (w->info == nullptr) return false;
  w->rows.resize(static_cast<size_t>(image.height));
  // Each row points straight into the image, whose RGBA bytes already match the 8-bit RGBA header
  // below; libpng's row type is non-const, hence the cast.
  for (int32_t y = 0; y < image.height; ++y) w->rows[static_cast<size_t>(y)] = const_cast<uint8_t*>(image.Pixel(0, y));
  // Everything that allocates is done before this point, and after a jump the caller still closes
  // the file.
  if (setjmp(png_jmpbuf(w->png)) != 0) return false;
  png_set_write_fn(w->png, file, WriteToFile, FlushFile);
  png_set_IHDR(w->png, w->info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w->png, w->info);
  png_write_image(w->png, w->rows.data());
  png_write_end(w->png, nullptr);
  return true;
}

// ---- JPEG ----

struct JpegWrite : JpegSession<jpeg_compress_struct, jpeg_destroy_compress> {
  std::vector<uint8_t> row;
};

bool WriteJpeg(FILE* file, const ImageBuffer& image) {
  constexpr int kQuality = 80;
  auto write = std::make_unique<JpegWrite>();
  JpegWrite* const w = write.get();
  // One RGB row, reused for every scanline; the alpha byte is dropped.
  w->row.resize(static_cast<size_t>(image.width) * 3);
  // created becomes true only after jpeg_create_compress, so a jump before it leaves the session
  // nothing to destroy.
  if (setjmp(w->errors.jump) != 0) return false;
  jpeg_create_compress(&w->info);
  w->created = true;
  jpeg_stdio_dest(&w->info, file);
  w->info.image_width = static_cast<JDIMENSION>(image.width);
  w->info.image_height = static_cast<JDIMENSION>(image.height);
  w->info.input_components = 3;
  w->info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&w->info);
  jpeg_set_quality(&w->info, kQuality, TRUE);
  jpeg_start_compress(&w->info, TRUE);
  // jpeg_write_scanlines advances next_scanline by one row each call.
  while (w->info.next_scanline < w->info.image_height) {
    const uint8_t* in = image.Pixel(0, static_cast<int32_t>(w->info.next_scanline));
    for (int32_t x = 0; x < image.width; ++x) std::memcpy(&w->row[static_cast<size_t>(x) * 3], in + x * 4, 3);
    JSAMPROW row = w->row.data();
    jpeg_write_scanlines(&w->info, &row, 1);
  }
  jpeg_finish_compress(&w->info);
  return true;
}

// ---- BMP ----

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

bool WriteBmp(FILE* file, const ImageBuffer& image) {
  // A 14-byte file header followed by a 40-byte info header.
  constexpr uint32_t kHeaders = 54;
  constexpr uint32_t kPixelsPerMetre = 10000;
  const auto w = static_cast<uint32_t>(image.width);
  const auto h = static_cast<uint32_t>(image.height);
  // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, (15 + 3) & ~3 = 16.
  const uint32_t stride = (3 * w + 3) & ~3u;
  std::vector<uint8_t> out;
  out.reserve(kHeaders + static_cast<size_t>(stride) * h);
  out.push_back('B');
  out.push_back('M');
  // The file size: headers plus all padded rows.
  PutU32(out, kHeaders + stride * h);
  PutU32(out, 0);
  // The offset of the pixel data, right after the headers.
  PutU32(out, kHeaders);
  PutU32(out, 40);
  PutU32(out, w);
  // A positive height means rows are stored bottom-up, which is why the loop below starts at the
  // last row.
  PutU32(out, h);
  PutU16(out, 1);
  PutU16(out, 24);
  PutU32(out, 0);  // no compression
  PutU32(out, 0);  // image size
  PutU32(out, kPixelsPerMetre);
  PutU32(out, kPixelsPerMetre);
  PutU32(out, 0);
  PutU32(out, 0);
  // The whole file is built in memory and written with one fwrite.
  for (int32_t y = image.height - 1; y >= 0; --y) {
    const uint8_t* p = image.Pixel(0, y);
    for (uint32_t x = 0; x < w; ++x, p += 4) {
      // Bytes go out in BMP's blue, green, red order, so the key is written as blue 128, green 0,
      // red 255.
      if (p[3] != 255) {
        out.push_back(static_cast<uint8_t>(kDefaultSpriteColourKey >> 16));
        out.push_back(static_cast<uint8_t>(kDefaultSpriteColourKey >> 8));
        out.push_back(static_cast<uint8_t>(kDefaultSpriteColourKey));
      } else {
        out.push_back(p[2]);
        out.push_back(p[1]);
        out.push_back(p[0]);
      }
    }
    // Zero padding up to the stride.
    out.resize(out.size() + (stride - 3 * w), 0);
  }
  return std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

}  // namespace

ImageFileFormat FormatForName(const char* name) {
  if (EndsWith(name, ".png")) return ImageFileFormat::Png;
  // Any name ending in "jpg" in any letter case counts, dot or not; ".jpeg" falls through to BMP.
  if (EndsWith(name, "jpg")) return ImageFileFormat::Jpeg;
  return ImageFileFormat::Bmp;
}

bool WriteImageFile(const char* name, const ImageBuffer& image) {
  return name != nullptr && WriteImageFile(name, image, FormatForName(name));
}

bool WriteImageFile(const char* name, const ImageBuffer& image, ImageFileFormat format) {
  // An empty picture is refused before fopen, so no empty file is created.
  if (name == nullptr || *name == '\0' || image.width < 1 || image.height < 1) return false;
  File file(std::fopen(name, "wb"));
  if (file == nullptr) return false;
  bool written = false;
  switch (format) {
    case ImageFileFormat::Png: written = WritePng(file.get(), image); break;
    case ImageFileFormat::Jpeg: written = WriteJpeg(file.get(), image); break;
    case ImageFileFormat::Bmp: written = WriteBmp(file.get(), image); break;
  }
  // The file is released from its owner so that fclose's result counts: a failed close fails the
  // write even when the writer succeeded.
  return std::fclose(file.release()) == 0 && written;
}

}  // namespace kvn
