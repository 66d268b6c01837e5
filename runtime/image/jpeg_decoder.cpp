// The JPEG decoder through libjpeg: slow integer DCT, one scanline at a time. libjpeg's fatal errors
// come back through a jump buffer instead of ending the process, and a stream that libjpeg had to
// patch up (truncated or corrupt data, reported as warnings) is refused.

#include <memory>
#include <new>
#include <vector>

#include "runtime/base/log.h"
#include "runtime/image/image_decoders.h"
#include "runtime/image/jpeg_session.h"

namespace kvn {
namespace {

struct JpegDecode : JpegSession<jpeg_decompress_struct, jpeg_destroy_decompress> {
  std::vector<uint8_t> samples;
};

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, ImageBuffer& image) {
  if (data == nullptr || size < 4) return false;
  auto decode = std::make_unique<JpegDecode>();
  JpegDecode* const d = decode.get();
  if (setjmp(d->errors.jump) != 0) {
    image.Resize(0, 0);
    return false;
  }
  jpeg_create_decompress(&d->info);
  d->created = true;
  jpeg_mem_src(&d->info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d->info, TRUE);
  if (!ImageSizeAllowed(d->info.image_width, d->info.image_height)) return false;
  d->info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&d->info);

  const int64_t width = d->info.output_width;
  const int64_t height = d->info.output_height;
  const int channels = d->info.output_components;
  if (channels != 1 && channels != 3 && channels != 4) {
    WriteLogF("JPEG: Channels: %d not supported!\n", channels);
    return false;
  }
  if (!ImageSizeAllowed(width, height)) return false;
  const size_t rowBytes = static_cast<size_t>(width) * channels;
  try {
    d->samples.resize(rowBytes * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  while (d->info.output_scanline < d->info.output_height) {
    JSAMPROW row = d->samples.data() + rowBytes * d->info.output_scanline;
    jpeg_read_scanlines(&d->info, &row, 1);
  }
  jpeg_finish_decompress(&d->info);
  if (d->errors.manager.num_warnings != 0) return false;

  if (!image.Resize(width, height)) return false;
  image.hasAlpha = channels == 4 ? 1 : 0;
  const uint8_t* in = d->samples.data();
  uint8_t* out = image.pixels.data();
  for (int64_t i = 0; i < width * height; ++i, in += channels, out += 4) {
    if (channels == 1) {
      out[0] = out[1] = out[2] = in[0];
      out[3] = 255;
    } else {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = channels == 4 ? in[3] : 255;
    }
  }
  return true;
}

}  // namespace kvn
