/// The picture codecs: decoded pictures as RGBA bytes with the size limits every decoder keeps, the BMP,
/// PNG and JPEG decoders, and writing pictures as PNG, JPEG or BMP files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvn {

// ---- Decoded pictures ---------------------------------------------------------------------------

// A side (and its power-of-two texture size) must fit the sprite slot's 16-bit size fields; the pixel
// count keeps a lying header from asking for more than 256 MB.
/// The longest side of a picture the decoders take, in pixels.
constexpr int64_t kMaxImageSide = 16384;
/// The most pixels a picture the decoders take may have.
constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

/// Whether a picture of that size is within the decoders' limits.
bool ImageSizeAllowed(int64_t width, int64_t height);

/// A decoded picture: RGBA bytes, rows from the top.
struct ImageBuffer {
  uint8_t hasAlpha = 1;         ///< 1: the alpha values came from the file; 0: the decoder made them
  int32_t width = 0;            ///< in pixels
  int32_t height = 0;           ///< in pixels
  std::vector<uint8_t> pixels;  ///< width × height × 4 bytes: red, green, blue, alpha

  /// Sizes the buffer to width × height transparent black pixels. False (and an empty buffer) when
  /// the size is outside the limits or the memory cannot be had.
  bool Resize(int64_t newWidth, int64_t newHeight);
  /// The four bytes of the pixel at (x, y), which must lie inside the picture.
  uint8_t* Pixel(int32_t x, int32_t y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
  /// The four bytes of the pixel at (x, y), which must lie inside the picture.
  const uint8_t* Pixel(int32_t x, int32_t y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// ---- Decoders -----------------------------------------------------------------------------------

/// The colour key that makes no colour transparent.
constexpr int32_t kNoColourKey = -1;
/// The colour key sprites are loaded with until a script sets another: red 255, green 0, blue 128.
constexpr int32_t kDefaultSpriteColourKey = 0x8000FF;

// Each decoder fills the image and returns true, or returns false for any source it cannot
// decode completely (wrong signature, truncated data, sizes beyond the limits, palette indices
// beyond the stored palette). A pixel equal to the colour key 0x00BBGGRR becomes (0, 0, 0, 0).
/// Decodes a BMP file's bytes into the image with the colour key; false for anything it cannot decode completely.
bool DecodeBmp(const uint8_t* data, size_t size, ImageBuffer& image, int32_t colourKey);
/// Decodes a PNG file's bytes into the image with the colour key; false for anything it cannot decode completely.
bool DecodePng(const uint8_t* data, size_t size, ImageBuffer& image, int32_t colourKey, const char* name = "");
/// Decodes a JPEG file's bytes into the image (no colour key); false for anything it cannot decode completely.
bool DecodeJpeg(const uint8_t* data, size_t size, ImageBuffer& image);

// Tries BMP, then PNG, then (with tryJpeg, and only for real files, not memory references) JPEG,
// whatever the name's extension. name is a file path or a "mem://" reference.
/// Decodes a file or "mem://" reference as BMP, then PNG, then (tryJpeg) JPEG; false when none can.
bool DecodeImageFile(const char* name, ImageBuffer& image, int32_t colourKey, bool tryJpeg);

// For images whose alpha the decoder made: every transparent pixel takes the average colour of its
// opaque neighbours that lie inside the image's outer border, or black when there are none.
/// Gives the transparent pixels of a keyed image the average colour of their opaque neighbours.
void FillTransparentEdges(ImageBuffer& image);

// ---- Writing picture files ----------------------------------------------------------------------

/// The picture file formats written.
enum class ImageFileFormat { Png, Jpeg, Bmp };

/// The file format a picture file name asks for: ".png" PNG, "...jpg" JPEG, else BMP.
ImageFileFormat FormatForName(const char* name);

// The BMP has no alpha: a pixel whose alpha is not 255 is written in the default sprite colour key,
// so that loading it as a sprite makes it transparent again.
/// Writes the image to the file in the format its name asks for; false when it cannot be written.
bool WriteImageFile(const char* name, const ImageBuffer& image);
/// Writes the image to the file in the given format, whatever its name; false when it cannot be written.
bool WriteImageFile(const char* name, const ImageBuffer& image, ImageFileFormat format);

}  // namespace kvn
