// Shared by the graphics tests: a runtime started in-process on a headless window, pixel reads of
// the current render target, and small image files made on the spot (BMP of any depth, PNG of any
// colour type through libpng, JPEG through libjpeg).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/headless_runtime.h"

namespace kvn::test {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& pixel);

// Starts the runtime (640 × 480, headless) with the temporary folder as the log's home and the
// current directory, orientation 0.
class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The pixel at (x, y) of the current render target (top-left origin, unrotated).
  Rgba PixelAt(int x, int y);
  // The whole current render target, rows from the bottom.
  std::vector<Rgba> TargetPixels();
  std::string Path(const std::string& name) const { return tmp.File(name); }

  HeadlessRuntime runtime;
  const TempDir& tmp = runtime.tmp();

 private:
  // A block of the current render target in OpenGL's window coordinates, once queued draws are out.
  std::vector<Rgba> Pixels(int x, int bottom, int width, int height);
};

// A picture as rows from the top, 4 bytes a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  void Set(int x, int y, Rgba p);
  Rgba At(int x, int y) const;
};
Picture MakePicture(int width, int height, Rgba fill);

struct BmpOptions {
  int bits = 24;            // 1, 4, 8, 16, 24, 32
  bool coreHeader = false;  // 12-byte header instead of 40
  bool topDown = false;     // negative height
  int paletteEntries = -1;  // -1: 2^bits for bits <= 8
};
// Pictures of 1 to 8 bits use the palette given (their pixels name the closest entry).
std::string MakeBmp(const Picture& picture, const BmpOptions& options, const std::vector<Rgba>& palette = {});

// PNG of colour type (PNG_COLOR_TYPE_*) and depth, from an RGBA picture (grey takes red).
// With a palette type, entries are made for each distinct colour; a transparent one gets tRNS.
std::string MakePng(const Picture& picture, int colourType, int bitDepth);
std::string MakeJpeg(const Picture& picture, int quality, bool grey = false);

}  // namespace kvn::test
