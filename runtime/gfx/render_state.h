// The 2D render state: global alpha, alpha test, filtering, the bound sprite, the viewport with its
// orthographic projection, the clear colour, and the cache of enabled OpenGL capabilities that keeps
// repeated switches away from the driver.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace kvn {

struct RenderState {
  float currentAlpha = 1.0f;
  float alphaTestThreshold = 0.05f;
  bool linearFiltering = true;
  int32_t boundSprite = -1;
  int32_t viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0;
};

extern RenderState Render;

// Switches a capability only when the cache says it is not already in the wanted state.
void SetCapability(GLenum capability, bool enabled);
// Marks every cached capability unset, so that the next switch always reaches OpenGL.
void InvalidateCapabilityCache();

void SetLinearFiltering(double on);
// Binds the sprite's texture for drawing; -1 switches texturing off.
void BindSprite(int32_t sprite);
// The viewport and its projection; zero width or height means the whole window.
void SetViewport(double x, double y, double width, double height);
// -1 turns the per-frame clearing off; any other 0x00BBGGRR colour turns it on and clears at once.
void SetClearColour(double colour);

}  // namespace kvn
