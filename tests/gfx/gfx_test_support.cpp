// The graphics tests' runtime fixture and image makers.
#include "tests/gfx/gfx_test_support.h"

#include <GL/gl.h>
#include <png.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
// After <cstdio>: the libjpeg header uses FILE and size_t without declaring them.
#include <jpeglib.h>

#include <filesystem>
#include <map>
#include <ostream>

#include "runtime/base/orientation.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"

namespace kvn::test {

// Each channel is widened to int so that a byte-sized channel prints as a decimal number rather
// than as a character, e.g. "(255, 0, 0, 255)".
std::ostream& operator<<(std::ostream& out, const Rgba& p) {
  return out << "(" << int{p.r} << ", " << int{p.g} << ", " << int{p.b} << ", " << int{p.a} << ")";
}

// Starts the runtime with a callback that sets orientation 0, then changes into the fixture's
// temporary directory, so that relative file names written and loaded by the tests land there.
void GfxTest::SetUp() {
  ASSERT_TRUE(runtime.Start("gfx test", "", [] { SetScreenOrientation(0); }));
  ASSERT_EQ(chdir(tmp.path().c_str()), 0);
}

// Reads a width × height block whose first row is GL row `bottom`, counted from the bottom of the
// screen. The block comes back in GL order, bottom row first.
std::vector<Rgba> GfxTest::Pixels(int x, int bottom, int width, int height) {
  // The runtime draws its queued pieces before its own reads, but this read goes straight to GL,
  // so the queue is settled first; glFinish then waits until the drawing is complete.
  device::Settle();  // the pixels are read past the runtime, which draws queued pieces before its own reads
  glFinish();
  std::vector<Rgba> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  // RGBA rows are 4 × width bytes, always a multiple of 4, so an alignment of 4 adds no padding
  // and the vector's width × height size fits exactly.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(x, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// Screen y counts down from the top while GL rows count up from the bottom, so the row is flipped;
// with a height of 480, y = 0 reads GL row 479.
Rgba GfxTest::PixelAt(int x, int y) {
  int32_t w = 0;
  int32_t h = 0;
  QueryScreenSize(&w, &h);
  return Pixels(x, h - 1 - y, 1, 1)[0];
}

// Returns the whole screen in GL order, bottom row first.
std::vector<Rgba> GfxTest::TargetPixels() {
  int32_t w = 0;
  int32_t h = 0;
  QueryScreenSize(&w, &h);
  return Pixels(0, 0, w, h);
}

// Pixels are stored row-major, top row first, four bytes each at (y × width + x) × 4. x and y must
// lie inside the picture.
void Picture::Set(int x, int y, Rgba p) {
  uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  out[0] = p.r;
  out[1] = p.g;
  out[2] = p.b;
  out[3] = p.a;
}

Rgba Picture::At(int x, int y) const {
  const uint8_t* in = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {in[0], in[1], in[2], in[3]};
}

Picture MakePicture(int width, int height, Rgba fill) {
  Picture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.Set(x, y, fill);
  }
  return picture;
}

namespace {

// Writes the low byte first, the little-endian order that every BMP field uses.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

// Only formats of 8 bits or fewer get a palette. A negative paletteEntries takes the full 1 <<
// bits, so 4 bits gives 16 entries. The pixel data starts after the 14-byte file header, the 12-
// or 40-byte info header and the palette.
std::string MakeBmp(const Picture& picture, const BmpOptions& options, const std::vector<Rgba>& palette) {
  const int bits = options.bits;
  const int entries = bits <= 8 ? (options.paletteEntries >= 0 ? options.paletteEntries : 1 << bits) : 0;
  const int entrySize = options.coreHeader ? 3 : 4;
  const uint32_t headerSize = options.coreHeader ? 12 : 40;
  const uint32_t offset = 14 + headerSize + static_cast<uint32_t>(entries * entrySize);
  // Each row is padded to a multiple of 4 bytes. At 24 bits and width 5: 120 bits + 31 = 151, / 32
  // = 4 words, × 4 = 16 bytes.
  const uint32_t stride = (static_cast<uint32_t>(bits * picture.width) + 31) / 32 * 4;
  std::string out = "BM";
  Put32(out, offset + stride * static_cast<uint32_t>(picture.height));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, headerSize);
  // The core header has only 16-bit width and height fields and no signed height, so topDown has
  // no effect there.
  if (options.coreHeader) {
    Put16(out, static_cast<uint32_t>(picture.width));
    Put16(out, static_cast<uint32_t>(picture.height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bits));
  } else {
    Put32(out, static_cast<uint32_t>(picture.width));
    // A negative height marks rows stored top row first.
    Put32(out, static_cast<uint32_t>(options.topDown ? -picture.height : picture.height));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bits));
    // The six remaining fields are zero: compression 0 is uncompressed, and the other five are
    // left unset.
    for (int i = 0; i < 6; ++i) Put32(out, 0);
  }
  // Entries are stored blue, green, red, with a zero pad byte in 4-byte entries. Entries beyond
  // the given palette are written as zero.
  for (int i = 0; i < entries; ++i) {
    const Rgba p = i < static_cast<int>(palette.size()) ? palette[static_cast<size_t>(i)] : Rgba{};
    out += static_cast<char>(p.b);
    out += static_cast<char>(p.g);
    out += static_cast<char>(p.r);
    if (entrySize == 4) out += '\0';
  }
  for (int row = 0; row < picture.height; ++row) {
    // Bottom-up files store the picture's last row first.
    const int y = options.topDown ? row : picture.height - 1 - row;
    std::string line(stride, '\0');
    for (int x = 0; x < picture.width; ++x) {
      const Rgba p = picture.At(x, y);
      if (bits <= 8) {
        int index = 0;
        // Only RGB is matched, so alpha is ignored. The last matching palette entry wins, and a
        // colour with no match uses index 0.
        for (size_t i = 0; i < palette.size(); ++i) {
          if (palette[i].r == p.r && palette[i].g == p.g && palette[i].b == p.b) index = static_cast<int>(i);
        }
        // At 1 bit the first pixel of each byte takes the top bit. At 4 bits even columns take the
        // high nibble.
        if (bits == 1) line[static_cast<size_t>(x / 8)] |= static_cast<char>(index << (7 - x % 8));
        if (bits == 4) line[static_cast<size_t>(x / 2)] |= static_cast<char>(x % 2 == 0 ? index << 4 : index);
        if (bits == 8) line[static_cast<size_t>(x)] = static_cast<char>(index);
      } else if (bits == 16) {
        // Packs 5-5-5 from each channel's top 5 bits; red 255 becomes 31 << 10 = 0x7C00.
        const uint32_t v = (p.r >> 3) << 10 | (p.g >> 3) << 5 | p.b >> 3;
        line[static_cast<size_t>(x) * 2] = static_cast<char>(v & 0xFF);
        line[static_cast<size_t>(x) * 2 + 1] = static_cast<char>(v >> 8);
      } else {
        const size_t at = static_cast<size_t>(x) * static_cast<size_t>(bits / 8);
        line[at] = static_cast<char>(p.b);
        line[at + 1] = static_cast<char>(p.g);
        line[at + 2] = static_cast<char>(p.r);
        if (bits == 32) line[at + 3] = static_cast<char>(0x5A);  // must be ignored
      }
    }
    out += line;
  }
  return out;
}

namespace {

// libpng write callback that appends each chunk of output to the string passed through
// png_set_write_fn.
void AppendPng(png_structp png, png_bytep data, png_size_t count) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), count);
}
void NoFlush(png_structp) {}

}  // namespace

std::string MakePng(const Picture& picture, int colourType, int bitDepth) {
  std::string out;
  // Declared before setjmp, so that a jump back skips no constructor.
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  std::map<uint32_t, int> indexOf;
  std::vector<png_byte> row;
  std::vector<int> samples;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, which yields an empty string and a test failure.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test picture";
    return "";
  }
  png_set_write_fn(png, &out, AppendPng, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), bitDepth,
               colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette holds each distinct RGBA colour in scan order, keyed by all four channels packed
  // into one word.
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        const Rgba p = picture.At(x, y);
        const uint32_t key = p.r | p.g << 8 | p.b << 16 | static_cast<uint32_t>(p.a) << 24;
        if (indexOf.count(key) != 0) continue;
        indexOf[key] = static_cast<int>(colours.size());
        colours.push_back({p.r, p.g, p.b});
        alphas.push_back(p.a);
      }
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    bool anyTransparent = false;
    for (png_byte a : alphas) anyTransparent = anyTransparent || a != 255;
    // The transparency chunk is written only when some entry is not fully opaque.
    if (anyTransparent) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  }
  png_write_info(png, info);
  // Rows are filled with one sample per byte, and png_set_packing has libpng pack them into the
  // smaller bit depth.
  if (bitDepth < 8) png_set_packing(png);
  const int channels = colourType == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                       : colourType == PNG_COLOR_TYPE_RGB        ? 3
                       : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                 : 1;
  const int sampleBytes = bitDepth == 16 ? 2 : 1;
  row.resize(static_cast<size_t>(picture.width * channels * sampleBytes));
  for (int y = 0; y < picture.height; ++y) {
    size_t at = 0;
    for (int x = 0; x < picture.width; ++x) {
      const Rgba p = picture.At(x, y);
      switch (colourType) {
        case PNG_COLOR_TYPE_PALETTE:
          samples = {indexOf[p.r | p.g << 8 | p.b << 16 | static_cast<uint32_t>(p.a) << 24]};
          break;
        // Grey samples come from the red channel, shifted down to the bit depth; at depth 2, red
        // 200 gives 200 >> 6 = 3. At 16 bits the shift is 0.
        case PNG_COLOR_TYPE_GRAY: samples = {p.r >> (8 - std::min(bitDepth, 8))}; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: samples = {p.r, p.a}; break;
        case PNG_COLOR_TYPE_RGB: samples = {p.r, p.g, p.b}; break;
        default: samples = {p.r, p.g, p.b, p.a}; break;
      }
      for (int s : samples) {
        if (sampleBytes == 2) {
          // The byte is written twice, so the 16-bit sample is s × 257; for example 255 becomes
          // 65535.
          row[at++] = static_cast<png_byte>(s);  // 16-bit sample s * 257: both bytes equal
        }
        row[at++] = static_cast<png_byte>(s);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libjpeg allocates the output through its memory destination; the bytes are copied into a string
// and the buffer is freed afterwards.
std::string MakeJpeg(const Picture& picture, int quality, bool grey) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Set after in_color_space because the defaults depend on the colour space. TRUE keeps the
  // quantisation tables within baseline limits.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // Sized for three components even for grey, which uses only the first width bytes and takes its
  // value from the red channel.
  std::vector<JSAMPLE> row(static_cast<size_t>(picture.width) * 3);
  // jpeg_write_scanlines advances next_scanline by one per row written, which ends the loop.
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgba p = picture.At(x, static_cast<int>(info.next_scanline));
      if (grey) {
        row[static_cast<size_t>(x)] = p.r;
      } else {
        row[static_cast<size_t>(x) * 3] = p.r;
        row[static_cast<size_t>(x) * 3 + 1] = p.g;
        row[static_cast<size_t>(x) * 3 + 2] = p.b;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

}  // namespace kvn::test
