// Sprite textures: power-of-two sizes, uploading decoded pictures, normal maps, the mip-mapped copy
// for the 3D engine, and the storage a texture gives up to its flipped copy and gets back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/gfx/gfx_types.h"
#include "runtime/image/image_buffer.h"

namespace kvn {

// The driver's largest texture side (at least 1).
int32_t MaxTextureSize();
// The smallest power of two, from smallest up, that is at least length (at most 2^30).
int32_t PowerOfTwoAtLeast(int32_t length, int32_t smallest);
// The texture side for an image side: a power of two, never less than 16.
int32_t TextureSize(int32_t length);
// Defines a level of the bound texture from pixels in blue-green-red-alpha order (null: undefined
// texels). The software rasterisers keep their framebuffers in that order: a texture in it is copied
// to them, and drawn by their fast paths, without each pixel being reordered.
void DefineTexture(int32_t level, int32_t width, int32_t height, const uint8_t* bgra);
// Red-green-blue-alpha pixels into blue-green-red-alpha ones, in place (and back).
void SwapRedAndBlue(std::span<uint8_t> pixels);

// Copies the region (x, y, w, h) of the image (w or h 0: to the image's edge) into a texture of
// power-of-two size, the region's bottom row on texture row 0. A texture name of 0 gets a new name;
// another is redefined. lowestAlpha, when given, receives the lowest alpha of the region's w x h
// texels.
bool UploadTexture(const ImageBuffer& image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* texture, bool bump,
                   bool nearest, int16_t* lowestAlpha = nullptr);
// The square mip-mapped copy of a sprite entry's texture, which only the 3D engine draws with: made
// from the texture when first asked for, and kept until the slot is released. 0 for an empty slot
// or a font entry.
uint32_t SpriteMipTexture(int32_t slot);
// Replaces the RGBA pixels (rows as in the texture) with the normal map of their blue heights.
void MakeNormalMap(std::span<uint8_t> pixels, int32_t width, int32_t height);
// Flips the first rows of a block of texels (four bytes each, stride texels a row): the first
// width texels of row r and of row rows - 1 - r change places.
void FlipRows(uint8_t* texels, size_t stride, int32_t width, int32_t rows);
// Once the slot's flipped texture holds its whole picture (the rest of the texture is empty), the
// texture gives up its storage, and the surfaces drawing into it their target: the copies into the
// window read only the flipped one. RestoreTexture brings it back (texels and the surfaces' target;
// the filters and wraps stay on the empty name meanwhile); the OpenGL seam calls it whenever the
// texture is drawn with, defined, copied into, read, attached or handed out. Bound alone it stays
// given up, so that a copy into the window, which binds the sprite but reads the flipped copy,
// leaves it so.
void GiveUpTexture(SpriteSlot& slot);
void RestoreTexture(SpriteSlot& slot);

}  // namespace kvn
