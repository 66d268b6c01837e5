// The sprite table's operations: texture sizes, uploading decoded pictures into power-of-two
// textures, the mip-mapped copy for the 3D engine, normal maps, releasing slots, the tiled
// backdrops, the clear colour, and the script operations that load and query sprites.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/gfx/gfx_types.h"
#include "runtime/image/image_buffer.h"
#include "runtime/values/rt_array.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// The smallest power of two, from smallest up, that is at least length (at most 2^30).
int32_t PowerOfTwoAtLeast(int32_t length, int32_t smallest);
// The texture side for an image side: a power of two, never less than 16.
int32_t TextureSize(int32_t length);
// Records an image of that size in the slot, with the texture sizes and scales that hold it.
void SetSlotSize(SpriteSlot& slot, int32_t imageWidth, int32_t imageHeight);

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
// Uploads the whole image into a sprite table entry (font entries: nearest filtering) and records
// its sizes. On failure the slot is released.
bool UploadImage(int32_t slot, const ImageBuffer& image, bool bump);
// The square mip-mapped copy of a sprite entry's texture, which only the 3D engine draws with: made
// from the texture when first asked for, and kept until the slot is released. 0 for an empty slot
// or a font entry.
uint32_t SpriteMipTexture(int32_t slot);
// Replaces the RGBA pixels (rows as in the texture) with the normal map of their blue heights.
void MakeNormalMap(std::span<uint8_t> pixels, int32_t width, int32_t height);
void ReleaseSprite(int32_t slot);
// Releases every entry of the sprite table, font textures included.
void ReleaseAllSprites();
// The slot's picture changes or goes: its cached collision mask, lowest alpha and turned texture are
// stale.
void FreeAlphaMask(int32_t slot);
// Turns over the first rows of a block of texels (four bytes each, stride texels a row): the first
// width texels of row r and of row rows - 1 - r change places.
void TurnRowsOver(uint8_t* texels, size_t stride, int32_t width, int32_t rows);
// Once the slot's turned texture holds its whole picture (the rest of the texture is empty), the
// texture gives up its storage, and the surfaces drawing into it their target: the copies into the
// window read only the turned one. RestoreTexture brings it back (texels, filters and wraps, the
// surfaces' target); whatever samples, reads or draws into a sprite's texture, other than a copy
// into the window, calls it first.
void GiveUpTexture(SpriteSlot& slot);
void RestoreTexture(SpriteSlot& slot);

// Script operations. Numbers are truncated toward zero.
void LoadSprite(const RtString& file, double sprite);
void LoadSpriteFrames(const RtString& file, double sprite, double frameWidth, double frameHeight);
void LoadNormalMapSprite(const RtString& file, double sprite);
void SetColourKey(double colour);
void QuerySpriteSize(double sprite, int32_t* width, int32_t* height);
void QuerySpriteSize(double sprite, double* width, double* height);
void SetSpriteAnimSize(double sprite, double frameWidth, double frameHeight);
uint32_t GetSpriteTexture(double sprite);
int32_t GetFreeSprite();
// Each element one pixel 0xAABBGGRR, rows from the top.
bool SpriteFromArray(const RtArray<int32_t>& pixels, double sprite, double width, double height);
void SpriteToArray(RtArray<int32_t>& pixels, double sprite);
bool LoadImageToArray(const RtString& file, int32_t* width, int32_t* height, RtArray<int32_t>& pixels);

// Backdrops: decoded with every decoder and no colour key, cut into square tiles.
bool LoadBackdropImage(int32_t n, const char* located);
void ReleaseBackdrop(int32_t n);
void LoadBackground(const RtString& file);
// Releases backdrop 0; -1 then turns the per-frame clearing off, any other 0x00BBGGRR colour turns
// it on and clears the colour buffer at once.
void SetClearColour(double colour);

}  // namespace kvn
