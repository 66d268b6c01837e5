// The sprite table's entries (their sizes, upload and release) and the script operations that load,
// make, query and release sprites. Their textures are made in textures.h.
#pragma once

#include <cstdint>

#include "runtime/gfx/gfx_types.h"
#include "runtime/gfx/textures.h"
#include "runtime/image/image_buffer.h"
#include "runtime/values/rt_array.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// Records an image of that size in the slot, with the texture sizes and scales that hold it.
void SetSlotSize(SpriteSlot& slot, int32_t imageWidth, int32_t imageHeight);

// Uploads the whole image into a sprite table entry (font entries: nearest filtering) and records
// its sizes. On failure the slot is released.
bool UploadImage(int32_t slot, const ImageBuffer& image, bool bump);
void ReleaseSprite(int32_t slot);
// Releases every entry of the sprite table, font textures included.
void ReleaseAllSprites();
// The slot's picture changes or goes: its cached collision mask, lowest alpha and flipped texture are
// stale.
void FreeAlphaMask(int32_t slot);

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

}  // namespace kvn
