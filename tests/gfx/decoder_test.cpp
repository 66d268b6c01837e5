// The image decoders over bytes made in the test: every BMP depth and header in both row orders,
// PNG colour types through libpng's expansions, JPEG, colour keys and the edge fill, the decoder
// order of DecodeImageFile, and files that are short, truncated or lie about their sizes. The valid
// files also seed the fuzz targets' corpora.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "runtime/files/memory_block.h"
#include "runtime/image/image_decoders.h"
#include "tests/gfx/gfx_test_support.h"

namespace kvn {
namespace {

using test::BmpOptions;
using test::MakeBmp;
using test::MakeJpeg;
using test::MakePicture;
using test::MakePng;
using test::Picture;
using test::Rgba;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
// Read as 0x00BBGGRR, the key 0x8000FF gives red 255, green 0 and blue 128, the same colour as
// kKey, so a kKey pixel in a file matches kKeyColour when decoding.
constexpr Rgba kKey{255, 0, 128, 255};  // the default sprite colour key 0x8000FF
constexpr int32_t kKeyColour = 0x8000FF;

// Views the string's characters as bytes without copying, so the string must outlive every use of
// the pointer.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Takes the four bytes at Pixel(x, y) as red, green, blue and alpha in that order, which is how
// every comparison in this file reads a decoded image.
Rgba At(const ImageBuffer& image, int x, int y) {
  const uint8_t* p = image.Pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// A 5 × 3 picture (odd width, so rows need padding) using the first `colours` palette entries.
Picture Pattern(const std::vector<Rgba>& palette, int colours) {
  // Each pixel takes palette entry (x + 2y) mod colours, so rows start at different entries. With
  // 5 colours, row 1 starts at entry 2 and row 2 at entry 4. With 2 colours, every row is the same
  // red-green alternation.
  Picture picture = MakePicture(5, 3, palette[0]);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) picture.Set(x, y, palette[static_cast<size_t>((x + 2 * y) % colours)]);
  }
  return picture;
}

// The size checks are ASSERTs so that the loop never reads past a smaller image. The pixel checks
// are EXPECTs so that every wrong pixel is reported, not only the first.
void ExpectSame(const ImageBuffer& image, const Picture& picture, const std::string& what) {
  ASSERT_EQ(image.width, picture.width) << what;
  ASSERT_EQ(image.height, picture.height) << what;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x)
      EXPECT_EQ(At(image, x, y), picture.At(x, y)) << what << " at " << x << "," << y;
  }
}

TEST(BmpDecoder, EveryDepthHeaderAndRowOrder) {
  const std::vector<Rgba> palette = {kRed, kGreen, kBlue, kWhite, kBlack};
  struct Case {
    BmpOptions options;
    int colours;
  };
  // A 1-bit index can name only two palette entries, so those cases use two colours. The other
  // cases use all five, including 16, 24 and 32 bits, which carry colours directly.
  const Case cases[] = {
      {{1, false, false}, 2}, {{1, false, true}, 2},   {{1, true, false}, 2},   {{4, false, false}, 5},
      {{4, false, true}, 5},  {{4, true, false}, 5},   {{8, false, false}, 5},  {{8, true, false}, 5},
      {{8, false, true}, 5},  {{16, false, false}, 5}, {{16, false, true}, 5},  {{24, false, false}, 5},
      {{24, false, true}, 5}, {{24, true, false}, 5},  {{32, false, false}, 5}, {{32, false, true}, 5},
  };
  for (const Case& c : cases) {
    // The label names depth, header kind and row order; it is attached to every failure of this
    // case.
    const std::string what = std::to_string(c.options.bits) + (c.options.coreHeader ? " core" : " info") +
                             (c.options.topDown ? " top-down" : " bottom-up");
    const Picture picture = Pattern(palette, c.colours);
    const std::string file = MakeBmp(picture, c.options, palette);
    ImageBuffer image;
    // kNoColourKey keeps every pixel opaque, which is why hasAlpha must stay 0 for every depth.
    ASSERT_TRUE(DecodeBmp(Bytes(file), file.size(), image, kNoColourKey)) << what;
    EXPECT_EQ(image.hasAlpha, 0) << what;
    ExpectSame(image, picture, what);  // 32 bits: the fourth bytes (0x5A) are ignored, all opaque
    // The seed name adds "core" and "top" to the depth, for example "bmp8core" or "bmp24top", so
    // each case writes its own seed.
    test::WriteFuzzSeed("bmp_decoder",
                        "bmp" + std::to_string(c.options.bits) + (c.options.coreHeader ? "core" : "") +
                            (c.options.topDown ? "top" : ""),
                        file);
  }
}

TEST(BmpDecoder, KeyColourBecomesTransparentAndTheEdgeFillColoursIt) {
  // A 4 × 4 picture: the inner 2 × 2 block is opaque, one inner pixel and the border are keyed.
  Picture picture = MakePicture(4, 4, kKey);
  picture.Set(1, 1, Rgba{200, 0, 0, 255});
  picture.Set(2, 1, Rgba{0, 100, 0, 255});
  picture.Set(1, 2, Rgba{0, 0, 60, 255});
  const std::string file = MakeBmp(picture, {24});
  ImageBuffer image;
  // With the key, every kKey pixel, the border and the inner (2, 2), comes out as (0, 0, 0, 0).
  ASSERT_TRUE(DecodeBmp(Bytes(file), file.size(), image, kKeyColour));
  EXPECT_EQ(At(image, 2, 2), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(At(image, 0, 0), (Rgba{0, 0, 0, 0}));
  ImageBuffer unkeyed;
  // Decoding the same bytes without a key shows that (2, 2) really holds kKey, so its transparency
  // came from the key alone.
  ASSERT_TRUE(DecodeBmp(Bytes(file), file.size(), unkeyed, kNoColourKey));
  EXPECT_EQ(At(unkeyed, 2, 2), kKey);

  FillTransparentEdges(image);
  // (2, 2) sees the three opaque inner pixels: the average of each channel, truncated.
  EXPECT_EQ(At(image, 2, 2), (Rgba{200 / 3, 100 / 3, 60 / 3, 0}));
  // (0, 0) sees only (1, 1); (3, 0) sees (2, 1); (3, 3) sees only the transparent (2, 2).
  EXPECT_EQ(At(image, 0, 0), (Rgba{200, 0, 0, 0}));
  EXPECT_EQ(At(image, 3, 0), (Rgba{0, 100, 0, 0}));
  EXPECT_EQ(At(image, 3, 3), (Rgba{0, 0, 0, 0}));
  // An opaque pixel keeps both its colour and its alpha; only transparent pixels are filled.
  EXPECT_EQ(At(image, 1, 1), (Rgba{200, 0, 0, 255}));
}

TEST(ImageEdgeFill, NeighboursOnTheOuterBorderDoNotCount) {
  Picture picture = MakePicture(3, 3, Rgba{0, 0, 0, 0});
  picture.Set(0, 0, kWhite);  // on the border: never counted
  picture.Set(2, 1, kWhite);  // on the border too
  ImageBuffer image;
  // Resize fixes the size first; the pixel bytes are then taken straight from the picture's RGBA
  // layout.
  ASSERT_TRUE(image.Resize(3, 3));
  image.pixels = picture.rgba;
  FillTransparentEdges(image);
  EXPECT_EQ(At(image, 1, 1), (Rgba{0, 0, 0, 0}));
  // (1, 0) touches both white pixels, yet it stays clear.
  EXPECT_EQ(At(image, 1, 0), (Rgba{0, 0, 0, 0}));
}

// Patches a little-endian 32-bit field of a file.
std::string With32(std::string file, size_t at, uint32_t value) {
  // Writes the least significant byte first; for example, 108 at offset 14 becomes 6C 00 00 00.
  // The file is taken by value, so good24 is never changed and the patches can be nested.
  for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
  return file;
}

TEST(BmpDecoder, RejectsShortTruncatedAndLyingFiles) {
  const std::vector<Rgba> palette = {kRed, kGreen, kBlue, kWhite, kBlack, kKey};
  const Picture picture = Pattern(palette, 6);
  const std::string good24 = MakeBmp(picture, {24});
  const std::string good8 = MakeBmp(picture, {8}, palette);
  struct Case {
    const char* what;
    std::string file;
  };
  // In the BMP layout, offset 10 holds the pixel data offset, 14 the header size, 18 the width, 22
  // the height and 28 the bits per pixel. 0x80000000 is the most negative 32-bit height, which
  // cannot be negated in an int32. 16000 × 16000 claims far more pixel data than the file holds.
  const Case cases[] = {
      {"empty", ""},
      {"signature only", "BM"},
      {"headers cut", good24.substr(0, 30)},
      {"last pixel byte missing", good24.substr(0, good24.size() - 1)},
      {"wrong signature", "MB" + good24.substr(2)},
      {"108-byte header", With32(good24, 14, 108)},
      {"124-byte header", With32(good24, 14, 124)},
      {"offset beyond the file", With32(good24, 10, static_cast<uint32_t>(good24.size()) + 1)},
      {"offset inside the header", With32(good24, 10, 40)},
      {"offset near 4 GB", With32(good24, 10, 0xFFFFFFF0u)},
      {"width 0", With32(good24, 18, 0)},
      {"height 0", With32(good24, 22, 0)},
      {"negative width", With32(good24, 18, static_cast<uint32_t>(-5))},
      {"smallest height", With32(good24, 22, 0x80000000u)},
      {"huge size, tiny file", With32(With32(good24, 18, 16000), 22, 16000)},
      {"size beyond the limit", With32(With32(good24, 18, 100000), 22, 1)},
      {"bit count 2", With32(good24, 28, 2)},
      {"palette shorter than the pixels need", MakeBmp(picture, {8, false, false, 3}, palette)},
      {"no palette at all", MakeBmp(picture, {8, false, false, 0}, palette)},
      {"core palette of one entry", MakeBmp(Pattern(palette, 2), {1, true, false, 1}, palette)},
  };
  for (const Case& c : cases) {
    ImageBuffer image;
    // The key colour is passed so that the keyed path must also refuse each file.
    EXPECT_FALSE(DecodeBmp(Bytes(c.file), c.file.size(), image, kKeyColour)) << c.what;
  }
  // Every prefix of a palette file fails without reading past its end.
  for (size_t n = 0; n < good8.size(); ++n) {
    ImageBuffer image;
    // The prefix is copied into a vector of exactly n bytes, so the buffer itself ends where the
    // prefix ends instead of inside good8.
    const std::vector<uint8_t> prefix(good8.begin(), good8.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(DecodeBmp(prefix.data(), prefix.size(), image, kNoColourKey)) << n;
  }
}

TEST(PngDecoder, ColourTypesArriveAsEightBitRgba) {
  Picture picture = MakePicture(6, 4, kRed);
  picture.Set(1, 0, kGreen);
  picture.Set(2, 0, kBlue);
  picture.Set(3, 1, kKey);
  // The one translucent pixel (alpha 128) exercises real alpha in the RGBA and palette cases.
  picture.Set(4, 2, Rgba{10, 20, 30, 128});
  struct Case {
    const char* what;
    int colourType;
    int depth;
    uint8_t hasAlpha;
    bool keyApplies;  // the key pixel becomes (0, 0, 0, 0)
  };
  const Case cases[] = {
      {"rgb8", PNG_COLOR_TYPE_RGB, 8, 0, true},          {"rgb16", PNG_COLOR_TYPE_RGB, 16, 0, true},
      {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 1, false},  {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 1, false},
      {"palette8", PNG_COLOR_TYPE_PALETTE, 8, 1, false},  // its translucent entry makes a tRNS chunk
      {"palette4", PNG_COLOR_TYPE_PALETTE, 4, 1, false},
  };
  for (const Case& c : cases) {
    Picture source = picture;
    // An RGB file cannot hold alpha, so the source is made opaque there; otherwise the expected
    // picture could not match.
    if (c.colourType == PNG_COLOR_TYPE_RGB) source.Set(4, 2, Rgba{10, 20, 30, 255});
    const std::string file = MakePng(source, c.colourType, c.depth);
    ImageBuffer image;
    ASSERT_TRUE(DecodePng(Bytes(file), file.size(), image, kKeyColour)) << c.what;
    EXPECT_EQ(image.hasAlpha, c.hasAlpha) << c.what;
    Picture expected = source;
    // The key applies only to the cases without alpha; in the RGBA and palette cases the
    // key-coloured pixel keeps its colour and alpha 255.
    if (c.keyApplies) expected.Set(3, 1, Rgba{0, 0, 0, 0});
    ExpectSame(image, expected, c.what);
    test::WriteFuzzSeed("png_decoder", c.what, file);
  }
}

TEST(PngDecoder, GreyIsExpandedAndNeverKeyed) {
  Picture picture = MakePicture(8, 2, kBlack);
  picture.Set(1, 0, kWhite);
  picture.Set(2, 1, kWhite);
  for (const int depth : {1, 2, 4, 8, 16}) {
    const std::string file = MakePng(picture, PNG_COLOR_TYPE_GRAY, depth);
    ImageBuffer image;
    // Black is the key here, as for fonts; grey pictures ignore it.
    ASSERT_TRUE(DecodePng(Bytes(file), file.size(), image, 0)) << depth;
    EXPECT_EQ(image.hasAlpha, 0) << depth;
    ExpectSame(image, picture, "grey " + std::to_string(depth));
    test::WriteFuzzSeed("png_decoder", "grey" + std::to_string(depth), file);
  }
}

TEST(PngDecoder, GreyWithAlphaIsRejectedWithoutAMessage) {
  const std::string file = MakePng(MakePicture(3, 3, Rgba{100, 100, 100, 50}), PNG_COLOR_TYPE_GRAY_ALPHA, 8);
  // The seed is written before decoding, so the corpus gets this file even though the decoder
  // refuses it.
  test::WriteFuzzSeed("png_decoder", "greyalpha", file);
  ImageBuffer image;
  // Captures standard output so that the test can check that the refusal prints nothing.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(DecodePng(Bytes(file), file.size(), image, kNoColourKey));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(PngDecoder, RejectsTruncatedAndDamagedFiles) {
  Picture picture = MakePicture(16, 16, kBlue);
  for (int i = 0; i < 16; ++i) picture.Set(i, i, kWhite);
  const std::string good = MakePng(picture, PNG_COLOR_TYPE_RGB, 8);
  // Every length from 0 up to one byte short of the full file must fail.
  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<uint8_t> prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    ImageBuffer image;
    EXPECT_FALSE(DecodePng(prefix.data(), prefix.size(), image, kNoColourKey)) << n;
  }
  std::string damaged = good;
  // XOR with 0x55 flips four bits of the middle byte, so that byte always changes.
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
  ImageBuffer image;
  EXPECT_FALSE(DecodePng(Bytes(damaged), damaged.size(), image, kNoColourKey));
  // IHDR claiming 16000 × 16000 pixels over a few bytes of data.
  std::string lying = good;
  // Bytes 16 to 23 of a PNG are IHDR's big-endian width and height; 0x3E80 is 16000. The image
  // data stays that of the 16 × 16 picture.
  lying.replace(16, 8, std::string("\0\0\x3e\x80\0\0\x3e\x80", 8));
  EXPECT_FALSE(DecodePng(Bytes(lying), lying.size(), image, kNoColourKey));
}

TEST(JpegDecoder, DecodesColourAndGreyAndRejectsBrokenStreams) {
  Picture picture = MakePicture(16, 8, kRed);
  for (int y = 0; y < 8; ++y) {
    for (int x = 8; x < 16; ++x) picture.Set(x, y, kBlue);
  }
  const std::string colour = MakeJpeg(picture, 95);
  const std::string grey = MakeJpeg(picture, 95, true);
  test::WriteFuzzSeed("jpeg_decoder", "colour", colour);
  test::WriteFuzzSeed("jpeg_decoder", "grey", grey);
  ImageBuffer image;
  ASSERT_TRUE(DecodeJpeg(Bytes(colour), colour.size(), image));
  EXPECT_EQ(image.hasAlpha, 0);
  ASSERT_EQ(image.width, 16);
  ASSERT_EQ(image.height, 8);
  // The samples lie well inside each half, away from the red-blue edge at x = 8. Because JPEG is
  // lossy, the checks below use thresholds instead of exact values.
  const Rgba left = At(image, 2, 4);
  const Rgba right = At(image, 13, 4);
  EXPECT_GT(left.r, 230);
  EXPECT_LT(left.b, 30);
  EXPECT_GT(right.b, 230);
  EXPECT_LT(right.r, 30);
  EXPECT_EQ(left.a, 255);

  // The same buffer is decoded into again. A grey stream must come out with equal red, green and
  // blue.
  ASSERT_TRUE(DecodeJpeg(Bytes(grey), grey.size(), image));
  const Rgba g = At(image, 2, 4);
  EXPECT_EQ(g.r, g.g);
  EXPECT_EQ(g.g, g.b);

  // Cuts at 0, 3, 20, half the file and three bytes short of the end; each must fail.
  for (const size_t n : {size_t{0}, size_t{3}, size_t{20}, colour.size() / 2, colour.size() - 3}) {
    EXPECT_FALSE(DecodeJpeg(Bytes(colour), n, image)) << n;
  }
  const std::string noise(300, '\xFF');
  EXPECT_FALSE(DecodeJpeg(Bytes(noise), noise.size(), image));
}

TEST(DecodeImageFile, TriesBmpPngJpegWhateverTheName) {
  test::TempDir tmp;
  const Picture picture = MakePicture(4, 4, kGreen);
  // A BMP under a .png name and a JPEG under a .bmp name show that the bytes, not the extension,
  // decide the decoder.
  test::WriteFile(tmp.File("looks.png"), MakeBmp(picture, {24}));
  test::WriteFile(tmp.File("photo.bmp"), MakeJpeg(picture, 90));
  test::WriteFile(tmp.File("plain.png"), MakePng(picture, PNG_COLOR_TYPE_RGB, 8));
  test::WriteFile(tmp.File("junk.png"), "not a picture");

  ImageBuffer image;
  EXPECT_TRUE(DecodeImageFile(tmp.File("looks.png").c_str(), image, kNoColourKey, false));
  EXPECT_EQ(At(image, 0, 0), kGreen);
  EXPECT_TRUE(DecodeImageFile(tmp.File("plain.png").c_str(), image, kNoColourKey, false));
  // The JPEG decodes only when the last argument is true; the next line shows the same file
  // refused when it is false.
  EXPECT_TRUE(DecodeImageFile(tmp.File("photo.bmp").c_str(), image, kNoColourKey, true));
  EXPECT_FALSE(DecodeImageFile(tmp.File("photo.bmp").c_str(), image, kNoColourKey, false));
  EXPECT_FALSE(DecodeImageFile(tmp.File("junk.png").c_str(), image, kNoColourKey, true));
  EXPECT_FALSE(DecodeImageFile(tmp.File("missing.png").c_str(), image, kNoColourKey, true));
  // A directory path fails like a missing file.
  EXPECT_FALSE(DecodeImageFile(tmp.path().c_str(), image, kNoColourKey, true));

  // Memory references of the file locator: BMP and PNG decode, JPEG is for real files only.
  const auto block = [](const std::string& bytes) {
    // PublishMemoryBlock turns this shared block into a name that DecodeImageFile accepts in place
    // of a file path.
    return std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
  };
  const MemoryBlock png = block(MakePng(picture, PNG_COLOR_TYPE_RGB, 8));
  const MemoryBlock jpeg = block(MakeJpeg(picture, 90));
  EXPECT_TRUE(DecodeImageFile(PublishMemoryBlock(png).c_str(), image, kNoColourKey, true));
  EXPECT_FALSE(DecodeImageFile(PublishMemoryBlock(jpeg).c_str(), image, kNoColourKey, true));
}

}  // namespace
}  // namespace kvn
