// The parts of the 2D graphics that the window's life cycle and the frame present drive.
#pragma once

namespace kvn {

class OpenGLDovizide;

// A fresh run: screen orientation 0 and no polygon batch under way.
void ResetGraphicsState();
// When the context is made: looks up the framebuffer-object entry points.
void InitOffscreenSupport();
// Before the window goes: deletes every texture of the engine's sprite table and backdrops.
void ReleaseAllTextures(OpenGLDovizide& engine);
// Switches drawing back to the back buffer when an off-screen surface is active.
void EndOffscreenDrawing();
// Draws backdrop 0 over the whole screen when one is set; false when there is none.
bool DrawBackdropZero();

}  // namespace kvn
