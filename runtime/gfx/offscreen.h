// Off-screen surfaces (framebuffer objects of the EXT extension attached to a sprite's texture),
// reading pixels of the current render target, copying the screen into sprites and backdrops, and
// saving sprites or the screen as PNG, JPEG or BMP files.
#pragma once

#include <cstdint>

#include "runtime/gfx/graphics_state.h"
#include "runtime/image/image_buffer.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// The sprite slot of the surface drawn into, or null while drawing goes to the screen.
SpriteSlot* ActiveSurfaceSlot(const GraphicsState& g);
// Whether the context offers the extension's framebuffer objects (known once its entry points are
// loaded).
bool FramebufferSupported();
// Makes the texture (0: none) the colour target of every surface that draws into the slot.
void AttachToSurfaces(const SpriteSlot& slot, uint32_t texture);

// Surface n (0 to 31) draws into the sprite, which gets a w × h picture of transparent black in a
// power-of-two texture. Without the extension (or when the surface cannot be made) the problem is
// logged and the surface stays unusable: drawing then keeps going to the screen.
void CreateOffscreen(double surface, double sprite, double width, double height);
// n >= 0: drawing goes into surface n; n < 0: back to the screen.
void UseOffscreen(double surface);
// The frame present's step: back to the screen when a surface is active.
void EndActiveSurface();
// The first depth or stencil test: the screen and the surfaces, made without depth buffers, get them
// (the screen a stencil buffer too): the screen and a surface being drawn into at once, other surfaces
// when next drawn into. A surface being drawn into goes back to wherever the screen is drawn from now.
void NeedDepthAndStencil();

// The 0x00BBGGRR colour of a pixel of the current render target.
int32_t ReadPixel(double x, double y);
// Copies the w × h region at (x, y) of the current render target into the sprite; w or h 0
// empties the sprite.
bool CopyScreenToSprite(double sprite, double x, double y, double width, double height);
// Covers the screen with square tiles of backdrop n (0 to 7).
void GrabBackdrop(int32_t n);
void ScreenToBackdrop();
// The sprite's picture, rows from the top; false for an empty sprite.
bool ReadSpritePixels(int32_t sprite, ImageBuffer& image);
// Error code 3 when the sprite is empty or the file cannot be written.
bool WriteSpriteFile(const RtString& file, double sprite);
bool WriteScreenFile(const RtString& file);

}  // namespace kvn
