// PNG decoding through the runtime's path (DecodePng: libpng with read callbacks, expansion and
// conversion to RGBA) against libpng's simplified API reading the same picture into RGBA, on a
// 640 × 480 RGB picture like the game's backgrounds. Prints both times and their ratio.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/image/image_decoders.h"

namespace {

// libpng's write callback: each block of compressed output is appended to the std::string set as
// the io pointer by png_set_write_fn, so the whole file ends up in memory.
void Append(png_structp png, png_bytep data, png_size_t count) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), count);
}
// libpng asks for a flush function as well; with a string as the target there is nothing to flush.
void NoFlush(png_structp) {}

// Smooth gradients with a tiled pattern: compresses like drawn game art.
std::string MakePicture(int width, int height) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, Append, NoFlush);
  // 8 bits a channel, RGB, no interlacing: each row is width × 3 bytes, 1920 for 640.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Alternate 32 × 32 tiles are flat bricks with a three-pixel border left out: x = 5, y = 5
      // gives tile sum 0 and offsets above 2, so a brick; x = 40, y = 5 gives sum 1, so gradient.
      const bool brick = ((x / 32) + (y / 32)) % 2 == 0 && x % 32 > 2 && y % 32 > 2;
      // Outside the bricks, red rises with x and green with y, from 0 to 254 (639 × 255 / 640 =
      // 254); blue is a 0 to 31 pattern everywhere.
      row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(brick ? 180 : x * 255 / width);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(brick ? 90 : y * 255 / height);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>((x ^ y) & 31);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

const std::string& Picture() {
  // Built once on first use, so the encoding stays out of the timed loops and both decoders read
  // the same bytes.
  static const std::string picture = MakePicture(640, 480);
  return picture;
}

void BM_PngOurPath(benchmark::State& state) {
  const std::string& file = Picture();
  for (auto _ : state) {
    // A fresh buffer each iteration keeps the output allocation inside the timing, as the vector
    // does in the other benchmark.
    kvn::ImageBuffer image;
    if (!kvn::DecodePng(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image, 0x8000FF))
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.pixels.data());
  }
  // Counted as decoded RGBA bytes, 640 × 480 × 4 = 1 228 800 per iteration, not as the size of the
  // compressed file.
  state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_PngOurPath)->Unit(benchmark::kMillisecond);

void BM_PngSimplifiedApi(benchmark::State& state) {
  const std::string& file = Picture();
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) state.SkipWithError("begin failed");
    // Setting the format after begin asks finish_read to convert to RGBA, and PNG_IMAGE_SIZE then
    // gives 4 bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_PngSimplifiedApi)->Unit(benchmark::kMillisecond);

// Collects the mean time of each run to print the two side by side.
class SideBySide : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Real time per iteration in the run's own unit, milliseconds here; a later run whose name
      // matches replaces the figure.
      const double ms = run.GetAdjustedRealTime();
      if (run.benchmark_name().find("OurPath") != std::string::npos) ours = ms;
      if (run.benchmark_name().find("Simplified") != std::string::npos) reference = ms;
    }
  }
  // Both stay 0 when a run is filtered out, which is why main prints the ratio only for a nonzero
  // reference.
  double ours = 0;
  double reference = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SideBySide reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nPNG 640 x 480 RGB (%zu bytes) to RGBA\n", Picture().size());
  std::printf("  ours (DecodePng)        %8.3f ms\n", reporter.ours);
  std::printf("  libpng simplified API   %8.3f ms\n", reporter.reference);
  if (reporter.reference > 0) std::printf("  ratio ours / reference  %8.2f\n", reporter.ours / reporter.reference);
  benchmark::Shutdown();
  return 0;
}
