// The sprite table's entries: their sizes, upload and release. The script operations that load, make,
// query and release sprites are in the graphics front door (gfx.h); textures are made in textures.h.
#pragma once

#include <cstdint>

#include "runtime/gfx/gfx.h"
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
// Releases every entry of the sprite table, font textures included.
void ReleaseAllSprites();
// The slot's picture changes or goes: its cached collision mask, lowest alpha and flipped texture are
// stale.
void FreeAlphaMask(int32_t slot);
// The OpenGL texture name of the sprite, for drawing with it outside the 2D graphics (its texels are
// given back first if they were given up); 0 for a number outside the table. Not for programs: the
// name belongs to the drawing device.
uint32_t GetSpriteTexture(double sprite);

}  // namespace kvn
