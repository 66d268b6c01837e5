// The 2D render state: global alpha and blending, the alpha test, filtering, the bound sprite, the
// viewport with its orthographic projection and the screen orientation, and the cache of enabled
// OpenGL capabilities that keeps repeated switches away from the driver. What a program sets of it is in the
// graphics front door (gfx.h).
#pragma once

#include <cstdint>

#include "runtime/gfx/gfx.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/graphics_state.h"

namespace kvn {

// The slot of a sprite table index, or null when there is no graphics state or the index lies
// outside the table.
SpriteSlot* SlotOf(int32_t sprite);
// A script's sprite number (0 to 65503) truncated to an index, or -1 for any other number or when
// there is no graphics state.
int32_t ScriptSprite(double sprite);

// Switches a capability only when the cache says it is not already in the wanted state.
void SetCapability(GLenum capability, bool enabled);
// The cached state of a capability: 1 on, 0 off, kCapabilityUnset when not known (or not cached).
int32_t CachedCapability(GLenum capability);
// Whether a capability is on in OpenGL, as the runtime last set it; asked of OpenGL only the first
// time for a context (or every time for one the cache does not keep).
bool CapabilityOn(GLenum capability);
// The default 2D state, applied at start-up and after every presented frame: the whole screen as
// viewport, every cached capability unset, no depth test or culling, the alpha test above 0.05,
// linear filtering, no texture, no blending, and opaque white as colour and global alpha.
void ResetRenderState();

// Puts the alpha test back as alphaTestThreshold says.
void RestoreAlphaTest();
// Sets OpenGL's current colour unless it is known to be that colour already. The driver keeps a
// buffer for vertices given one at a time, made at the first colour given that way: a program that
// never needs another colour than a new context's white does not pay for it.
void SetCurrentColour(float red, float green, float blue, float alpha);
// After a draw whose vertices carried their colours, after which OpenGL's current colour is not known.
void ForgetCurrentColour();
// Magnification and minification of the bound texture from linearFiltering.
void ApplyFiltering();

// Sets the clear colour (kept, so that a clear of a part of the target can put it back).
void SetClearValue(float red, float green, float blue, float alpha);
// Clears the box of window pixels (x, y from the bottom left) to the colour, leaving the clear
// colour and the scissor box as they were and the scissor test off.
void ClearWindowBox(const float (&colour)[4], int32_t x, int32_t y, int32_t width, int32_t height);

// Binds the sprite's texture for drawing (texture unit 1 off, repeat wrap); -1 (or an index outside
// the table) switches texturing off. Binding the sprite that is bound already changes nothing.
void BindSprite(int32_t sprite);
// Whatever binds, deletes or changes a texture other than through BindSprite calls this first: the
// next BindSprite sets its texture up again.
void ForgetBoundTexture();
// Binds the bound sprite's texture (or none) again after work that bound another texture.
void RebindBoundTexture();
// Reads level 0 of the slot's texture into pixels (GL_RGBA, GL_BGRA or GL_ALPHA, a byte a channel, the
// texture's rows) and binds the bound sprite's texture again. False, with nothing read, when the
// driver cut the texture to its size limit so that it no longer matches the slot's sizes.
bool ReadSpriteTexture(SpriteSlot& slot, GLenum format, void* pixels);

struct QuadVertex {
  float x, y, s, t;
};
// One quad as a triangle fan; texture coordinates only when a sprite is bound, whose texture is
// then clamped to its edges.
void DrawQuad(const QuadVertex (&corners)[4]);

}  // namespace kvn
