// The BMP decoder: core (12-byte) and info (40-byte) headers; 1, 4 and 8 bits through the palette,
// 16 bits as 5-5-5, 24 and 32 bits as blue, green, red; rows bottom-up or, with a negative height,
// top-down. Every size and offset is checked against the file before anything is read.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "runtime/image/image_decoders.h"

namespace kvn {
namespace {

// The file header, then one of the two accepted info headers, whose size is the first four bytes
// after it.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

// Fields are little-endian.
uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

struct Palette {
  const uint8_t* entries = nullptr;  // blue, green, red[, reserved]
  uint32_t count = 0;
  uint32_t entrySize = 0;
};

// The palette index of pixel x of a stored row, for 1, 4 and 8 bits.
uint32_t PaletteIndex(const uint8_t* row, int32_t x, uint32_t bits) {
  // Bits are taken most significant first: at 1 bit, x = 10 is bit 5 of byte 1; at 4 bits, even x
  // takes the high nibble.
  switch (bits) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15;
    default: return row[x];
  }
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, ImageBuffer& image, int32_t colourKey) {
  // 18 bytes hold the file header and the header-size field.
  if (data == nullptr || size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t pixelOffset = U32(data + 10);
  const uint32_t headerSize = U32(data + kFileHeaderSize);
  if (headerSize != kCoreHeaderSize && headerSize != kInfoHeaderSize) return false;
  // The header (and any palette) lies between the file header and the pixel data.
  if (pixelOffset < kFileHeaderSize + headerSize || pixelOffset > size) return false;

  const uint8_t* header = data + kFileHeaderSize;
  int64_t width = 0;
  int64_t height = 0;
  uint32_t bits = 0;
  if (headerSize == kCoreHeaderSize) {
    width = U16(header + 4);
    height = U16(header + 6);
    bits = U16(header + 10);
  } else {
    // Info-header sides are signed; a negative height is flipped at 724.
    width = static_cast<int32_t>(U32(header + 4));
    height = static_cast<int32_t>(U32(header + 8));
    bits = U16(header + 14);
  }
  const bool topDown = height < 0;
  height = std::abs(height);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (!ImageSizeAllowed(width, height)) return false;

  Palette palette;
  if (bits <= 8) {
    palette.entrySize = headerSize == kCoreHeaderSize ? 3 : 4;
    palette.entries = header + headerSize;
    // The palette is what fits between header and pixels, capped at 2^bits: an 8-bit info-header
    // file with pixelOffset 1078 has (1078 − 54) / 4 = 256 entries.
    const uint32_t stored = (pixelOffset - kFileHeaderSize - headerSize) / palette.entrySize;
    palette.count = std::min(stored, uint32_t{1} << bits);
  }

  // Rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 × 4 = 12 bytes.
  const uint64_t stride = (static_cast<uint64_t>(bits) * static_cast<uint64_t>(width) + 31) / 32 * 4;
  // Every row must lie inside the file.
  if (stride * static_cast<uint64_t>(height) > size - pixelOffset) return false;
  if (!image.Resize(width, height)) return false;
  image.hasAlpha = 0;

  for (int32_t y = 0; y < image.height; ++y) {
    // Bottom-up files store the image's last row first.
    const int32_t storedRow = topDown ? y : image.height - 1 - y;
    const uint8_t* row = data + pixelOffset + stride * static_cast<uint64_t>(storedRow);
    for (int32_t x = 0; x < image.width; ++x) {
      uint32_t red = 0;
      uint32_t green = 0;
      uint32_t blue = 0;
      if (bits <= 8) {
        const uint32_t index = PaletteIndex(row, x, bits);
        if (index >= palette.count) {
          // An index past the palette empties the image before failing.
          image.Resize(0, 0);
          return false;
        }
        const uint8_t* entry = palette.entries + static_cast<size_t>(index) * palette.entrySize;
        blue = entry[0];
        green = entry[1];
        red = entry[2];
      } else if (bits == 16) {
        const uint32_t v = U16(row + static_cast<size_t>(x) * 2);
        // Five bits scale to eight: 31 gives 255, 16 gives 131.
        red = ((v >> 10) & 31) * 255 / 31;
        green = ((v >> 5) & 31) * 255 / 31;
        blue = (v & 31) * 255 / 31;
      } else {
        const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
        blue = p[0];
        green = p[1];
        red = p[2];
      }
      uint8_t* out = image.Pixel(x, y);
      // The key compares red in the low byte, then green, then blue; a matching pixel is skipped,
      // left as Resize made it.
      if (colourKey >= 0 && (red | green << 8 | blue << 16) == static_cast<uint32_t>(colourKey)) continue;
      out[0] = static_cast<uint8_t>(red);
      out[1] = static_cast<uint8_t>(green);
      out[2] = static_cast<uint8_t>(blue);
      out[3] = 255;
    }
  }
  return true;
}

}  // namespace kvn
