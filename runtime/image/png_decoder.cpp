// The PNG decoder through libpng: palette, low-bit grey and transparency chunks expanded, 16-bit
// samples stripped, so that every accepted picture arrives as 8-bit grey, RGB or RGBA. libpng's
// errors return here through its jump buffer; nothing with a destructor lives between the jump
// and its target.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "runtime/image/image_decoders.h"

namespace kvn {
namespace {

struct PngInput {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
};

// Everything the decoder changes after setjmp lives here, on the heap, so that its value is
// defined after a jump back.
struct PngDecode {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngInput input;
  std::vector<uint8_t> rows;
  std::vector<png_bytep> rowPointers;
  ~PngDecode() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  if (count > input->size - input->position) png_error(png, "truncated");
  std::memcpy(out, input->data + input->position, count);
  input->position += count;
}

[[noreturn]] void RecordError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp /*png*/, png_const_charp /*message*/) {}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, ImageBuffer& image, int32_t colourKey, const char* name) {
  if (data == nullptr || size < 8 || data[1] != 'P' || data[2] != 'N' || data[3] != 'G') return false;
  auto decode = std::make_unique<PngDecode>();
  // The version string is that of the headers we build with, which libpng checks against itself.
  decode->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, RecordError, IgnoreWarning);
  if (decode->png == nullptr) return false;
  decode->info = png_create_info_struct(decode->png);
  if (decode->info == nullptr) return false;
  decode->input = {data, size, 0};
  png_set_read_fn(decode->png, &decode->input, ReadFromMemory);
  png_set_user_limits(decode->png, kMaxImageSide, kMaxImageSide);

  PngDecode* const d = decode.get();
  if (setjmp(png_jmpbuf(d->png)) != 0) {
    image.Resize(0, 0);
    return false;
  }
  png_read_info(d->png, d->info);
  if (!ImageSizeAllowed(png_get_image_width(d->png, d->info), png_get_image_height(d->png, d->info))) return false;
  png_set_palette_to_rgb(d->png);
  png_set_expand_gray_1_2_4_to_8(d->png);
  png_set_tRNS_to_alpha(d->png);
  png_set_strip_16(d->png);
  png_set_packing(d->png);
  png_set_interlace_handling(d->png);
  png_read_update_info(d->png, d->info);

  const int channels = png_get_channels(d->png, d->info);
  if (channels != 1 && channels != 3 && channels != 4) return false;  // grey with alpha
  const int depth = png_get_bit_depth(d->png, d->info);
  if (depth != 8) {
    std::printf("File %s has bit depth %d.\n", name, depth);
    std::printf("Only bit depth of 8 is supported.\n");
    return false;
  }
  const int colourType = png_get_color_type(d->png, d->info);
  if (colourType != PNG_COLOR_TYPE_GRAY && colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
    std::printf("File %s has unsupported color type.\n", name);
    std::printf("Types GRAY, RGB and RGB_ALPHA are supported.\n");
    return false;
  }
  const uint32_t width = png_get_image_width(d->png, d->info);
  const uint32_t height = png_get_image_height(d->png, d->info);
  const size_t rowBytes = png_get_rowbytes(d->png, d->info);
  if (rowBytes < static_cast<size_t>(width) * channels) return false;
  if (!image.Resize(width, height)) return false;
  image.hasAlpha = channels == 4 ? 1 : 0;
  // RGBA rows are the image's own: they are read straight into it.
  const bool direct = channels == 4 && rowBytes == static_cast<size_t>(width) * 4;
  try {
    if (!direct) d->rows.resize(rowBytes * height);
    d->rowPointers.resize(height);
  } catch (const std::bad_alloc&) {
    image.Resize(0, 0);
    return false;
  }
  for (uint32_t y = 0; y < height; ++y) {
    d->rowPointers[y] = direct ? image.Pixel(0, static_cast<int32_t>(y)) : d->rows.data() + rowBytes * y;
  }
  png_read_image(d->png, d->rowPointers.data());
  png_read_end(d->png, nullptr);
  if (direct) return true;

  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = d->rowPointers[y];
    uint8_t* out = image.Pixel(0, static_cast<int32_t>(y));
    for (uint32_t x = 0; x < width; ++x, in += channels, out += 4) {
      if (channels == 1) {
        out[0] = out[1] = out[2] = in[0];
        out[3] = 255;
      } else if (channels == 3) {
        const uint32_t colour = in[0] | in[1] << 8 | in[2] << 16;
        if (colourKey >= 0 && colour == static_cast<uint32_t>(colourKey)) continue;  // stays (0, 0, 0, 0)
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 255;
      } else {
        std::memcpy(out, in, 4);
      }
    }
  }
  return true;
}

}  // namespace kvn
