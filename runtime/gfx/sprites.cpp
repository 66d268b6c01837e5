// Texture upload, the mip-mapped copy, normal maps, slot release, backdrops and the sprite
// loading and query operations of scripts.
#include "runtime/gfx/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "runtime/gfx/draw.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/image/image_decoders.h"
#include "runtime/image/image_source.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/render_state.h"
#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {
namespace {

GLint MaxTextureSize() { return std::max(device::Integer(GL_MAX_TEXTURE_SIZE), 1); }

void SetUnpacking() {
  device::PixelStore(GL_UNPACK_ALIGNMENT, 4);
  device::PixelStore(GL_UNPACK_ROW_LENGTH, 0);
  device::PixelStore(GL_UNPACK_SKIP_ROWS, 0);
  device::PixelStore(GL_UNPACK_SKIP_PIXELS, 0);
}

uint8_t Average(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b) >> 1); }

// The square mip-mapped copy: the picture squeezed in place to the shorter side, then levels down
// to 1 × 1, each a 2 × 2 average of the one before.
void UploadMipCopy(std::vector<uint8_t>& pixels, int32_t width, int32_t height, uint32_t* mipTexture) {
  *mipTexture = device::NewTexture();
  device::BindTexture(*mipTexture);
  SetUnpacking();
  device::TexParameter(GL_TEXTURE_WRAP_S, GL_REPEAT);
  device::TexParameter(GL_TEXTURE_WRAP_T, GL_REPEAT);
  device::TexParameter(GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  device::TexParameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);

  SwapRedAndBlue(pixels);
  uint8_t* p = pixels.data();
  while (width > height) {
    const int32_t half = width / 2;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < half; ++x) {
        const uint8_t* a = p + (static_cast<size_t>(y) * width + 2 * x) * 4;
        uint8_t* out = p + (static_cast<size_t>(y) * half + x) * 4;
        for (int c = 0; c < 4; ++c) out[c] = Average(a[c], a[c + 4]);
      }
    }
    width = half;
  }
  while (height > width) {
    const int32_t half = height / 2;
    for (int32_t y = 0; y < half; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* a = p + (static_cast<size_t>(2 * y) * width + x) * 4;
        const uint8_t* b = a + static_cast<size_t>(width) * 4;
        uint8_t* out = p + (static_cast<size_t>(y) * width + x) * 4;
        for (int c = 0; c < 4; ++c) out[c] = Average(a[c], b[c]);
      }
    }
    height = half;
  }
  for (int32_t level = 0, side = width; side > 0; ++level) {
    DefineTexture(level, side, side, p);
    const int32_t next = side / 2;
    for (int32_t y = 0; y < next; ++y) {
      for (int32_t x = 0; x < next; ++x) {
        const uint8_t* a = p + (static_cast<size_t>(2 * y) * side + 2 * x) * 4;
        const uint8_t* b = a + static_cast<size_t>(side) * 4;
        uint8_t* out = p + (static_cast<size_t>(y) * next + x) * 4;
        for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4] + 2) >> 2);
      }
    }
    side = next;
  }
}

}  // namespace

int32_t PowerOfTwoAtLeast(int32_t length, int32_t smallest) {
  int32_t size = smallest;
  while (size < length && size < (1 << 30)) size *= 2;
  return size;
}

int32_t TextureSize(int32_t length) { return PowerOfTwoAtLeast(length, 16); }

void SetSlotSize(SpriteSlot& slot, int32_t imageWidth, int32_t imageHeight) {
  slot.textureWidth = static_cast<int16_t>(TextureSize(imageWidth));
  slot.textureHeight = static_cast<int16_t>(TextureSize(imageHeight));
  slot.imageWidth = static_cast<int16_t>(imageWidth);
  slot.imageHeight = static_cast<int16_t>(imageHeight);
  slot.scaleX = static_cast<float>(slot.imageWidth) / static_cast<float>(slot.textureWidth);
  slot.scaleY = static_cast<float>(slot.imageHeight) / static_cast<float>(slot.textureHeight);
}

void DefineTexture(int32_t level, int32_t width, int32_t height, const uint8_t* bgra) {
  // The unsized format lets the driver keep the order it is given.
  device::TexImage(level, GL_RGBA, width, height, GL_BGRA, bgra);
}

void SwapRedAndBlue(std::span<uint8_t> pixels) {
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

namespace {

// One row of red-green-blue-alpha pixels into blue-green-red-alpha texels; returns the row's lowest
// alpha.
uint8_t CopyRowBlueFirst(const uint8_t* in, uint8_t* out, size_t pixels) {
  uint32_t lowest = 0xFF000000u;
  for (size_t i = 0; i < pixels; ++i, in += 4, out += 4) {
    uint32_t colour;
    std::memcpy(&colour, in, 4);
    lowest = std::min(lowest, colour & 0xFF000000u);
    colour = (colour & 0xFF00FF00u) | (colour >> 16 & 0xFFu) | (colour & 0xFFu) << 16;
    std::memcpy(out, &colour, 4);
  }
  return static_cast<uint8_t>(lowest >> 24);
}

uint8_t LowestAlphaOfRow(const uint8_t* pixels, size_t count) {
  uint8_t lowest = 255;
  for (size_t i = 0; i < count; ++i) lowest = std::min(lowest, pixels[i * 4 + 3]);
  return lowest;
}

struct FreeBytes {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using TexelBlock = std::unique_ptr<uint8_t[], FreeBytes>;

// A block of zero texels from calloc: a large block comes as fresh pages, zero without being
// written, so a texture's empty margin costs nothing. None when the memory cannot be had.
TexelBlock ZeroTexels(size_t bytes) { return TexelBlock(static_cast<uint8_t*>(std::calloc(bytes, 1))); }

}  // namespace

bool UploadTexture(const ImageBuffer& image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* texture, bool bump,
                   bool nearest, int16_t* lowestAlpha) {
  const GLint limit = MaxTextureSize();
  if (w == 0) w = image.width - x;
  if (h == 0) h = image.height - y;
  if (w < 1 || h < 1) return false;
  w = std::min(w, limit);
  h = std::min(h, limit);
  const int32_t tw = TextureSize(w);
  const int32_t th = TextureSize(h);
  const size_t bytes = static_cast<size_t>(tw) * static_cast<size_t>(th) * 4;
  const TexelBlock copy = ZeroTexels(bytes);  // only the picture's texels are written
  if (copy == nullptr) return false;
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t right = std::min<int64_t>({int64_t{x} + tw, int64_t{x} + w, image.width});
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t bottom = std::min<int64_t>({int64_t{y} + th, int64_t{y} + h, image.height});
  uint8_t lowest = 255;
  for (int64_t sy = top; sy < bottom && left < right; ++sy) {
    const int64_t row = (h - 1) - (sy - y);
    const uint8_t* in = image.Pixel(static_cast<int32_t>(left), static_cast<int32_t>(sy));
    uint8_t* out = copy.get() + (row * tw + (left - x)) * 4;
    const auto pixels = static_cast<size_t>(right - left);
    if (bump) {
      std::memcpy(out, in, pixels * 4);  // the normal map reads red-green-blue-alpha and keeps alpha
      lowest = std::min(lowest, LowestAlphaOfRow(in, pixels));
    } else {
      lowest = std::min(lowest, CopyRowBlueFirst(in, out, pixels));
    }
  }
  // Texels the picture left empty count too.
  if (right - left < w || bottom - top < h) lowest = 0;
  if (lowestAlpha != nullptr) *lowestAlpha = lowest;
  if (bump) {
    MakeNormalMap({copy.get(), bytes}, tw, th);
    SwapRedAndBlue({copy.get(), bytes});
  }

  ForgetBoundTexture();
  SetUnpacking();
  device::DeleteTexture(texture);  // a texture redefined starts afresh
  *texture = device::NewTexture();
  device::BindTexture(*texture);
  device::TexParameter(GL_TEXTURE_WRAP_S, GL_REPEAT);
  device::TexParameter(GL_TEXTURE_WRAP_T, GL_REPEAT);
  const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
  device::TexParameter(GL_TEXTURE_MAG_FILTER, filter);
  device::TexParameter(GL_TEXTURE_MIN_FILTER, filter);
  DefineTexture(0, tw, th, copy.get());
  return true;
}

void MakeNormalMap(std::span<uint8_t> pixels, int32_t width, int32_t height) {
  std::vector<uint8_t> out(pixels.begin(), pixels.end());
  const auto heightAt = [&](int32_t x, int32_t y) {
    x = (x + width) % width;
    y = (y + height) % height;
    return static_cast<float>(pixels[(static_cast<size_t>(y) * width + x) * 4 + 2]) / 255.0f;
  };
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const float gx = (heightAt(x + 1, y + 1) + 2 * heightAt(x + 1, y) + heightAt(x + 1, y - 1)) -
                       (heightAt(x - 1, y + 1) + 2 * heightAt(x - 1, y) + heightAt(x - 1, y - 1));
      const float gy = (heightAt(x - 1, y - 1) + 2 * heightAt(x, y - 1) + heightAt(x + 1, y - 1)) -
                       (heightAt(x - 1, y + 1) + 2 * heightAt(x, y + 1) + heightAt(x + 1, y + 1));
      const float k = 1.0f / std::sqrt(gx * gx + gy * gy + 1.0f);
      uint8_t* p = out.data() + (static_cast<size_t>(y) * width + x) * 4;
      p[0] = static_cast<uint8_t>((-gx * k + 1) * 0.5f * 255);
      p[1] = static_cast<uint8_t>((-gy * k + 1) * 0.5f * 255);
      p[2] = static_cast<uint8_t>((k + 1) * 0.5f * 255);
    }
  }
  std::copy(out.begin(), out.end(), pixels.begin());
}

bool UploadImage(int32_t slot, const ImageBuffer& image, bool bump) {
  ReleaseSprite(slot);
  SpriteSlot* entry = SlotOf(slot);
  if (entry == nullptr || image.width == 0 || image.height == 0) return false;
  const bool font = slot >= kFontTextureBase;
  int16_t lowestAlpha = -1;
  const bool uploaded = UploadTexture(image, 0, 0, 0, 0, &entry->texture, bump && !font, font, &lowestAlpha);
  SetSlotSize(*entry, image.width, image.height);
  entry->lowestAlpha = uploaded ? lowestAlpha : int16_t{-1};
  if (!uploaded) ReleaseSprite(slot);
  return uploaded;
}

uint32_t SpriteMipTexture(int32_t slot) {
  SpriteSlot* entry = SlotOf(slot);
  if (entry == nullptr || slot >= kFontTextureBase || entry->texture == 0 || entry->textureWidth <= 0 ||
      entry->textureHeight <= 0)
    return 0;
  if (entry->mipTexture != 0) return entry->mipTexture;
  // The texture holds exactly the copy an upload made (normal map included), so the mip chain made
  // from it now equals one made at the upload.
  std::vector<uint8_t> copy;
  try {
    copy.resize(static_cast<size_t>(entry->textureWidth) * static_cast<size_t>(entry->textureHeight) * 4);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // A texture cut to the driver's size limit gets no copy.
  if (ReadSpriteTexture(*entry, GL_RGBA, copy.data())) {
    UploadMipCopy(copy, entry->textureWidth, entry->textureHeight, &entry->mipTexture);
  }
  return entry->mipTexture;
}

void FreeAlphaMask(int32_t slot) {
  SpriteSlot* entry = SlotOf(slot);
  if (entry == nullptr) return;
  Graphics()->alphaMasks[static_cast<size_t>(slot)].reset();
  entry->lowestAlpha = -1;
  // Without the memory to restore the texture, the turned texture stays: it is all there is of the
  // picture (and a surface without its target takes no drawing that would change it).
  device::DeleteTexture(&entry->turnedTexture);
}

void TurnRowsOver(uint8_t* texels, size_t stride, int32_t width, int32_t rows) {
  const size_t rowBytes = static_cast<size_t>(std::max(width, 0)) * 4;
  for (int32_t low = 0, high = rows - 1; low < high; ++low, --high) {
    uint8_t* lowRow = texels + static_cast<size_t>(low) * stride * 4;
    std::swap_ranges(lowRow, lowRow + rowBytes, texels + static_cast<size_t>(high) * stride * 4);
  }
}

namespace {

// What a texture given up keeps of its sampling state, in SpriteSlot::turnedParameters.
constexpr GLenum kKeptParameters[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                       GL_TEXTURE_WRAP_T};

}  // namespace

void GiveUpTexture(SpriteSlot& slot) {
  ForgetBoundTexture();
  device::BindTexture(slot.texture);
  for (int i = 0; i < 4; ++i) slot.turnedParameters[i] = static_cast<uint16_t>(device::TexParameterOf(kKeptParameters[i]));
  AttachToSurfaces(slot, 0);
  // Only deleting the texture lets the driver free it; the name comes back empty.
  device::DeleteTexture(&slot.texture);
  slot.texture = device::NewTexture();
  slot.onlyTurned = true;
  device::NoteGivenUp(slot);
}

void RestoreTexture(SpriteSlot& slot) {
  if (!slot.onlyTurned) return;
  const auto stride = static_cast<size_t>(slot.textureWidth);
  const int32_t width = std::min(slot.imageWidth, slot.textureWidth);
  const int32_t height = std::min(slot.imageHeight, slot.textureHeight);
  const TexelBlock texels = ZeroTexels(stride * static_cast<size_t>(slot.textureHeight) * 4);  // the margin was empty
  if (texels == nullptr) return;  // the texture stays empty; the turned one keeps the picture
  slot.onlyTurned = false;
  ForgetBoundTexture();
  device::BindTexture(slot.turnedTexture);
  device::PixelStore(GL_PACK_ALIGNMENT, 4);
  device::PixelStore(GL_PACK_ROW_LENGTH, static_cast<GLint>(stride));
  device::ReadTexture(GL_BGRA, texels.get());
  device::PixelStore(GL_PACK_ROW_LENGTH, 0);
  TurnRowsOver(texels.get(), stride, width, height);
  device::BindTexture(slot.texture);
  for (int i = 0; i < 4; ++i) device::TexParameter(kKeptParameters[i], slot.turnedParameters[i]);
  SetUnpacking();
  DefineTexture(0, slot.textureWidth, slot.textureHeight, texels.get());
  AttachToSurfaces(slot, slot.texture);
  RebindBoundTexture();
}

namespace {

// The slot's textures and alpha mask go; the caller has unbound them.
void ReleaseUnboundSlot(GraphicsState& g, size_t slot) {
  SpriteSlot& entry = g.sprites[slot];
  g.alphaMasks[slot].reset();
  if (entry.texture != 0 || entry.mipTexture != 0) ForgetBoundTexture();
  device::DeleteTexture(&entry.texture);
  device::DeleteTexture(&entry.mipTexture);
  device::DeleteTexture(&entry.turnedTexture);
  entry.scaleX = entry.scaleY = 1.0f;
  entry.textureWidth = entry.textureHeight = -1;
  entry.imageWidth = entry.imageHeight = 0;
  entry.lowestAlpha = -1;
  entry.alphaReads = 0;
  entry.turnedMade = 0;
  entry.onlyTurned = false;
}

}  // namespace

void ReleaseSprite(int32_t slot) {
  if (SlotOf(slot) == nullptr) return;
  BindSprite(-1);
  ReleaseUnboundSlot(*Graphics(), static_cast<size_t>(slot));
}

void ReleaseAllSprites() {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  BindSprite(-1);
  g->sprites.ForEachMade([g](size_t slot, SpriteSlot&) { ReleaseUnboundSlot(*g, slot); });
  g->alphaMasks.Clear();
}

// ---- Script operations ---------------------------------------------------------------------------

namespace {

void LoadSpriteImage(const RtString& file, double sprite, bool bump) {
  ClearLastError();
  const int32_t slot = ScriptSprite(sprite);
  ReleaseSprite(slot);
  if (file.empty()) return;
  std::string located;
  ImageBuffer image;
  if (slot < 0 || !LocateImage(file.c_str(), &located) ||
      !DecodeImageFile(located.c_str(), image, Graphics()->spriteColourKey, true)) {
    SetLastError(kErrorNoSuchFile);
    return;
  }
  if (image.hasAlpha == 0) FillTransparentEdges(image);
  if (!UploadImage(slot, image, bump)) SetLastError(kErrorNoSuchFile);
}

uint32_t PackPixel(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void CopyToArray(const ImageBuffer& image, RtArray<int32_t>& pixels) {
  DimArray(pixels, image.width * image.height);
  if (pixels.data == nullptr || pixels.count != image.width * image.height) return;
  for (int32_t i = 0; i < pixels.count; ++i) {
    pixels.data[i] = static_cast<int32_t>(PackPixel(image.pixels.data() + static_cast<size_t>(i) * 4));
  }
}

}  // namespace

void LoadSprite(const RtString& file, double sprite) { LoadSpriteImage(file, sprite, false); }

void LoadSpriteFrames(const RtString& file, double sprite, double frameWidth, double frameHeight) {
  LoadSprite(file, sprite);
  SetSpriteAnimSize(sprite, frameWidth, frameHeight);
}

void LoadNormalMapSprite(const RtString& file, double sprite) { LoadSpriteImage(file, sprite, true); }

void SetColourKey(double colour) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  g->spriteColourKey = g->fontColourKey = TruncateToInt32(colour);
}

void QuerySpriteSize(double sprite, int32_t* width, int32_t* height) {
  const SpriteSlot* slot = SlotOf(ScriptSprite(sprite));
  *width = slot != nullptr ? slot->imageWidth : 0;
  *height = slot != nullptr ? slot->imageHeight : 0;
}

void QuerySpriteSize(double sprite, double* width, double* height) {
  int32_t w = 0;
  int32_t h = 0;
  QuerySpriteSize(sprite, &w, &h);
  *width = w;
  *height = h;
}

void SetSpriteAnimSize(double sprite, double frameWidth, double frameHeight) {
  SpriteSlot* slot = SlotOf(ScriptSprite(sprite));
  if (slot == nullptr || slot->imageWidth <= 0) return;
  slot->frameWidth = static_cast<int16_t>(std::clamp(TruncateToInt32(frameWidth), 0, 32767));
  slot->frameHeight = static_cast<int16_t>(std::clamp(TruncateToInt32(frameHeight), 0, 32767));
}

uint32_t GetSpriteTexture(double sprite) {
  SpriteSlot* slot = SlotOf(ScriptSprite(sprite));
  if (slot == nullptr) return 0;
  return device::HandOut(slot->texture);  // whoever asks draws with it
}

int32_t GetFreeSprite() {
  GraphicsState* g = Graphics();
  if (g == nullptr) return -1;
  for (int32_t n = kLastScriptSprite; n >= 0; --n) {
    if (g->sprites.Peek(static_cast<size_t>(n)).imageWidth == 0) return n;
  }
  return -1;
}

bool SpriteFromArray(const RtArray<int32_t>& pixels, double sprite, double width, double height) {
  const int32_t slot = ScriptSprite(sprite);
  const int64_t w = TruncateToInt32(width);
  const int64_t h = TruncateToInt32(height);
  ImageBuffer image;
  if (slot < 0 || pixels.data == nullptr || w * h != pixels.count || !image.Resize(w, h)) return false;
  for (int32_t i = 0; i < pixels.count; ++i) {
    const auto value = static_cast<uint32_t>(pixels.data[i]);
    uint8_t* p = image.pixels.data() + static_cast<size_t>(i) * 4;
    for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(value >> (8 * c));
  }
  return UploadImage(slot, image, false);
}

void SpriteToArray(RtArray<int32_t>& pixels, double sprite) {
  ImageBuffer image;
  const int32_t slot = ScriptSprite(sprite);
  if (slot >= 0 && ReadSpritePixels(slot, image)) CopyToArray(image, pixels);
}

bool LoadImageToArray(const RtString& file, int32_t* width, int32_t* height, RtArray<int32_t>& pixels) {
  ClearLastError();
  *width = *height = 0;
  std::string located;
  ImageBuffer image;
  GraphicsState* g = Graphics();
  if (g == nullptr || !LocateImage(file.c_str(), &located) ||
      !DecodeImageFile(located.c_str(), image, g->spriteColourKey, true)) {
    SetLastError(kErrorNoSuchFile);
    return false;
  }
  if (image.hasAlpha == 0) FillTransparentEdges(image);
  *width = image.width;
  *height = image.height;
  CopyToArray(image, pixels);
  return true;
}

// ---- Backdrops and the clear colour --------------------------------------------------------------

bool LoadBackdropImage(int32_t n, const char* located) {
  GraphicsState* g = Graphics();
  if (g == nullptr || n < 0 || n >= kBackdropCount) return false;
  ImageBuffer image;
  if (!DecodeImageFile(located, image, kNoColourKey, true) || image.width == 0 || image.height == 0) return false;
  const int32_t tile = std::min(MaxTextureSize(), 512);
  ReleaseBackdrop(n);
  Backdrop& backdrop = g->backdrops[static_cast<size_t>(n)];
  // A backdrop holds at most 8 × 8 tiles; a larger picture keeps its top-left part.
  int32_t row = 0;
  for (; row < kBackdropTiles && row * tile < image.height; ++row) {
    int32_t column = 0;
    for (; column < kBackdropTiles && column * tile < image.width; ++column) {
      if (!UploadTexture(image, column * tile, row * tile, tile, tile, &backdrop.tileTexture[column][row], false,
                         false))
        return false;
      backdrop.tileTextureWidth[column][row] = backdrop.tileTextureHeight[column][row] = static_cast<int16_t>(tile);
      backdrop.tileImageWidth[column][row] = backdrop.tileImageHeight[column][row] = static_cast<int16_t>(tile);
    }
    backdrop.columns = static_cast<int8_t>(std::max<int32_t>(backdrop.columns, column));
    backdrop.rows = static_cast<int8_t>(row + 1);
  }
  return true;
}

void ReleaseBackdrop(int32_t n) {
  GraphicsState* g = Graphics();
  if (g == nullptr || n < 0 || n >= kBackdropCount) return;
  Backdrop& backdrop = g->backdrops[static_cast<size_t>(n)];
  ForgetBoundTexture();
  // Every named tile goes, also those of a row that a failed load left uncounted.
  for (auto& column : backdrop.tileTexture) {
    for (uint32_t& texture : column) {
      device::DeleteTexture(&texture);
    }
  }
  backdrop = Backdrop();
}

void LoadBackground(const RtString& file) {
  ClearLastError();
  std::string located;
  if (Graphics() != nullptr && LocateImage(file.c_str(), &located) && LoadBackdropImage(0, located.c_str())) {
    DrawBackdrop(0);
    return;
  }
  SetLastError(kErrorNoSuchFile);
  ReleaseBackdrop(0);
  SetClearColour(0);
}

void SetClearColour(double colour) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  ReleaseBackdrop(0);
  const int32_t value = TruncateToInt32(colour);
  if (value == -1) {
    g->clearEachFrame = false;
    return;
  }
  g->clearEachFrame = true;
  device::ClearColour(static_cast<float>(value & 0xFF) / 255.0f, static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                      static_cast<float>((value >> 16) & 0xFF) / 255.0f, 1.0f);
  device::Clear(GL_COLOR_BUFFER_BIT);
}

}  // namespace kvn
