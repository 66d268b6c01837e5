// Sprite textures: power-of-two sizes, the upload of decoded pictures in blue-green-red-alpha order,
// normal maps, the square mip-mapped copy, and a texture's storage given up to its flipped copy and
// restored.
#include "runtime/gfx/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/render_state.h"

namespace kvn {

int32_t MaxTextureSize() { return std::max(device::Integer(GL_MAX_TEXTURE_SIZE), 1); }

namespace {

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

void FlipRows(uint8_t* texels, size_t stride, int32_t width, int32_t rows) {
  const size_t rowBytes = static_cast<size_t>(std::max(width, 0)) * 4;
  for (int32_t low = 0, high = rows - 1; low < high; ++low, --high) {
    uint8_t* lowRow = texels + static_cast<size_t>(low) * stride * 4;
    std::swap_ranges(lowRow, lowRow + rowBytes, texels + static_cast<size_t>(high) * stride * 4);
  }
}

namespace {

// What a texture given up keeps of its sampling state, in SpriteSlot::keptParameters.
constexpr GLenum kKeptParameters[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                       GL_TEXTURE_WRAP_T};

}  // namespace

void GiveUpTexture(SpriteSlot& slot) {
  ForgetBoundTexture();
  device::BindTexture(slot.texture);
  for (int i = 0; i < 4; ++i)
    slot.keptParameters[i] = static_cast<uint16_t>(device::TexParameterOf(kKeptParameters[i]));
  AttachToSurfaces(slot, 0);
  // Only deleting the texture lets the driver free it; the name comes back empty. Its filters and
  // wraps go onto the empty name, where whatever binds it meanwhile changes them, and stay there when
  // the texels come back.
  device::DeleteTexture(&slot.texture);
  slot.texture = device::NewTexture();
  device::BindTexture(slot.texture);
  for (int i = 0; i < 4; ++i) device::TexParameter(kKeptParameters[i], slot.keptParameters[i]);
  device::BindTexture(0);
  slot.onlyFlipped = true;
  device::NoteGivenUp(slot);
}

void RestoreTexture(SpriteSlot& slot) {
  if (!slot.onlyFlipped) return;
  const auto stride = static_cast<size_t>(slot.textureWidth);
  const int32_t width = std::min(slot.imageWidth, slot.textureWidth);
  const int32_t height = std::min(slot.imageHeight, slot.textureHeight);
  const TexelBlock texels = ZeroTexels(stride * static_cast<size_t>(slot.textureHeight) * 4);  // the margin was empty
  if (texels == nullptr) return;  // the texture stays empty; the flipped one keeps the picture
  slot.onlyFlipped = false;
  ForgetBoundTexture();
  device::BindTexture(slot.flippedTexture);
  device::PixelStore(GL_PACK_ALIGNMENT, 4);
  device::PixelStore(GL_PACK_ROW_LENGTH, static_cast<GLint>(stride));
  device::ReadTexture(GL_BGRA, texels.get());
  device::PixelStore(GL_PACK_ROW_LENGTH, 0);
  FlipRows(texels.get(), stride, width, height);
  device::BindTexture(slot.texture);  // its filters and wraps are on it still
  SetUnpacking();
  DefineTexture(0, slot.textureWidth, slot.textureHeight, texels.get());
  AttachToSurfaces(slot, slot.texture);
  RebindBoundTexture();
}

}  // namespace kvn
