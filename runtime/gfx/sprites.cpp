// The sprite table's entries and the script operations that load, make, query and release
// sprites.
#include "runtime/gfx/sprites.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/render_state.h"
#include "runtime/image/image_decoders.h"
#include "runtime/image/image_source.h"
#include "runtime/values/error_state.h"
#include "runtime/values/rt_math.h"

namespace kvn {

// TextureSize gives a power of two no smaller than 16, and the scales are the share of the texture
// the picture covers: a 100 × 30 image gets a 128 × 32 texture, scaleX 100 / 128 = 0.78125 and
// scaleY 30 / 32 = 0.9375.
void SetSlotSize(SpriteSlot& slot, int32_t imageWidth, int32_t imageHeight) {
  slot.textureWidth = static_cast<int16_t>(TextureSize(imageWidth));
  slot.textureHeight = static_cast<int16_t>(TextureSize(imageHeight));
  slot.imageWidth = static_cast<int16_t>(imageWidth);
  slot.imageHeight = static_cast<int16_t>(imageHeight);
  slot.scaleX = static_cast<float>(slot.imageWidth) / static_cast<float>(slot.textureWidth);
  slot.scaleY = static_cast<float>(slot.imageHeight) / static_cast<float>(slot.textureHeight);
}

bool UploadImage(int32_t slot, const ImageBuffer& image, bool bump) {
  // Releasing first drops the old textures and mask, so even a rejected image leaves the slot
  // empty.
  ReleaseSprite(slot);
  SpriteSlot* entry = SlotOf(slot);
  if (entry == nullptr || image.width == 0 || image.height == 0) return false;
  // Font entries get nearest filtering and never a normal map, whatever bump says.
  const bool font = slot >= kFontTextureBase;
  int16_t lowestAlpha = -1;
  const bool uploaded = UploadTexture(image, 0, 0, 0, 0, &entry->texture, bump && !font, font, &lowestAlpha);
  SetSlotSize(*entry, image.width, image.height);
  // -1 marks the lowest alpha as unknown.
  entry->lowestAlpha = uploaded ? lowestAlpha : int16_t{-1};
  // A failed upload has just recorded sizes; releasing again puts the slot back to image width 0,
  // the empty state that GetFreeSprite looks for.
  if (!uploaded) ReleaseSprite(slot);
  return uploaded;
}

void FreeAlphaMask(int32_t slot) {
  SpriteSlot* entry = SlotOf(slot);
  if (entry == nullptr) return;
  Graphics()->alphaMasks[static_cast<size_t>(slot)].reset();
  // -1 means the lowest alpha is unknown again.
  entry->lowestAlpha = -1;
  // Without the memory to restore the texture, the flipped texture stays: it is all there is of the
  // picture (and a surface without its target takes no drawing that would change it).
  device::DeleteTexture(&entry->flippedTexture);
}

namespace {

// The slot's textures and alpha mask go; the caller has unbound them.
void ReleaseUnboundSlot(GraphicsState& g, size_t slot) {
  SpriteSlot& entry = g.sprites[slot];
  g.alphaMasks[slot].reset();
  // The bound-texture cache is dropped only when there was a texture, so it never names a name
  // about to be deleted.
  if (entry.texture != 0 || entry.mipTexture != 0) ForgetBoundTexture();
  device::DeleteTexture(&entry.texture);
  device::DeleteTexture(&entry.mipTexture);
  device::DeleteTexture(&entry.flippedTexture);
  // These values are the empty state: texture sides -1, scales 1, image sides 0.
  entry.scaleX = entry.scaleY = 1.0f;
  entry.textureWidth = entry.textureHeight = -1;
  entry.imageWidth = entry.imageHeight = 0;
  entry.lowestAlpha = -1;
  entry.alphaReads = 0;
  entry.flippedMade = 0;
  entry.onlyFlipped = false;
}

}  // namespace

void ReleaseSprite(int32_t slot) {
  if (SlotOf(slot) == nullptr) return;
  // Unbinding first is what ReleaseUnboundSlot requires; a number outside the table returns before
  // anything is unbound.
  BindSprite(-1);
  ReleaseUnboundSlot(*Graphics(), static_cast<size_t>(slot));
}

void ReleaseAllSprites() {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  // One unbind covers every slot ForEachMade visits; the masks are then cleared as a whole.
  BindSprite(-1);
  g->sprites.ForEachMade([g](size_t slot, SpriteSlot&) { ReleaseUnboundSlot(*g, slot); });
  g->alphaMasks.Clear();
}

// ---- Script operations ---------------------------------------------------------------------------

namespace {

void LoadSpriteImage(const RtString& file, double sprite, bool bump) {
  // Clearing first means only this call's failure is reported.
  ClearLastError();
  const int32_t slot = ScriptSprite(sprite);
  // The slot is emptied before the name is looked at, so an empty name just empties the sprite
  // without an error; ReleaseSprite ignores -1 from ScriptSprite.
  ReleaseSprite(slot);
  if (file.empty()) return;
  std::string located;
  ImageBuffer image;
  // A number outside the script range is reported as a missing file too.
  if (slot < 0 || !LocateImage(file.c_str(), &located) ||
      !DecodeImageFile(located.c_str(), image, Graphics()->spriteColourKey, true)) {
    SetLastError(kErrorNoSuchFile);
    return;
  }
  if (image.hasAlpha == 0) FillTransparentEdges(image);
  if (!UploadImage(slot, image, bump)) SetLastError(kErrorNoSuchFile);
}

// Byte 0 goes to the lowest bits: bytes 0x11, 0x22, 0x33, 0xFF pack to 0xFF332211; SpriteFromArray
// unpacks in the same order.
uint32_t PackPixel(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void CopyToArray(const ImageBuffer& image, RtArray<int32_t>& pixels) {
  DimArray(pixels, image.width * image.height);
  // When the array could not be sized to width × height it is left as DimArray made it.
  if (pixels.data == nullptr || pixels.count != image.width * image.height) return;
  for (int32_t i = 0; i < pixels.count; ++i) {
    pixels.data[i] = static_cast<int32_t>(PackPixel(image.pixels.data() + static_cast<size_t>(i) * 4));
  }
}

}  // namespace

void LoadSprite(const RtString& file, double sprite) { LoadSpriteImage(file, sprite, false); }

void LoadSpriteFrames(const RtString& file, double sprite, double frameWidth, double frameHeight) {
  LoadSprite(file, sprite);
  // After a failed load the slot's image width is 0, so the frame size is not set.
  SetSpriteAnimSize(sprite, frameWidth, frameHeight);
}

void LoadNormalMapSprite(const RtString& file, double sprite) { LoadSpriteImage(file, sprite, true); }

void SetColourKey(double colour) {
  GraphicsState* g = Graphics();
  if (g == nullptr) return;
  // The value is truncated to an int and shared by sprites and fonts.
  g->spriteColourKey = g->fontColourKey = TruncateToInt32(colour);
}

void QuerySpriteSize(double sprite, int32_t* width, int32_t* height) {
  // A number outside the table gives 0 × 0.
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
  // Empty slots are skipped; each side is clamped to the int16 range, so 40000 becomes 32767 and
  // -5 becomes 0.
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
  // The search runs downward, so the highest free number below kLastScriptSprite comes back first;
  // image width 0 is the empty state a release leaves.
  for (int32_t n = kLastScriptSprite; n >= 0; --n) {
    if (g->sprites.Peek(static_cast<size_t>(n)).imageWidth == 0) return n;
  }
  return -1;
}

bool SpriteFromArray(const RtArray<int32_t>& pixels, double sprite, double width, double height) {
  const int32_t slot = ScriptSprite(sprite);
  // The sides are held as int64 so that their product cannot overflow before it is compared with
  // the array's count.
  const int64_t w = TruncateToInt32(width);
  const int64_t h = TruncateToInt32(height);
  ImageBuffer image;
  if (slot < 0 || pixels.data == nullptr || w * h != pixels.count || !image.Resize(w, h)) return false;
  for (int32_t i = 0; i < pixels.count; ++i) {
    const auto value = static_cast<uint32_t>(pixels.data[i]);
    uint8_t* p = image.pixels.data() + static_cast<size_t>(i) * 4;
    // Byte c takes bits 8c to 8c + 7, the reverse of PackPixel.
    for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(value >> (8 * c));
  }
  return UploadImage(slot, image, false);
}

void SpriteToArray(RtArray<int32_t>& pixels, double sprite) {
  ImageBuffer image;
  const int32_t slot = ScriptSprite(sprite);
  // The array is untouched when the number is invalid or the texture cannot be read.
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

}  // namespace kvn
