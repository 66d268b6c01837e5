// Off-screen surfaces (framebuffer objects of the EXT extension attached to a sprite's texture),
// reading pixels of the current render target, copying the screen into sprites and backdrops, and
// saving sprites or the screen as PNG, JPEG or BMP files. The operations a program calls are in the graphics
// front door (gfx.h); here is what the rest of gfx asks of the surfaces.
#pragma once

#include <cstdint>

#include "runtime/gfx/gfx.h"
#include "runtime/gfx/graphics_state.h"
#include "runtime/image/image_buffer.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// The sprite slot of the surface drawn into, or null while drawing goes to the screen.
SpriteSlot* ActiveSurfaceSlot(const GraphicsState& g);
// The framebuffer drawn into: the surface bound last, else the one that stands for the screen.
uint32_t CurrentFramebuffer(const GraphicsState& g);
// Whether the context offers the extension's framebuffer objects (known once its entry points are
// loaded).
bool FramebufferSupported();
// Makes the texture (0: none) the colour target of every surface that draws into the slot.
void AttachToSurfaces(const SpriteSlot& slot, uint32_t texture);

// The frame present's step: back to the screen when a surface is active.
void EndActiveSurface();
// The first depth or stencil test: the screen and the surfaces, made without depth buffers, get them
// (the screen a stencil buffer too): the screen and a surface being drawn into at once, other surfaces
// when next drawn into. A surface being drawn into goes back to wherever the screen is drawn from now.
void NeedDepthAndStencil();

// The sprite's picture, rows from the top; false for an empty sprite.
bool ReadSpritePixels(int32_t sprite, ImageBuffer& image);

}  // namespace kvn
