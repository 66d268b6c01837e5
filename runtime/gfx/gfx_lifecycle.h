// The parts of the 2D graphics that the window's life cycle and the frame present drive: a new
// context, the new back buffer of each frame, and the release before the window goes.
#pragma once

#include <cstdint>
#include <string>

namespace kvn {

// The renderer's name as the current context reports it ("" without one).
std::string RendererName();
// A new context showing a picture of width × height: drawing maps to that size, and the colour and
// depth buffers are cleared.
void GraphicsContextCreated(int32_t width, int32_t height);
// After the context's first frame: the entry points, BGRA support, the texture size limit and the
// support of off-screen surfaces, each logged.
void LoadGraphicsExtensions();
// After the buffer swap: backdrop 0 over the whole screen when one is set (the depth buffer cleared
// first when pending), else a clear of the buffers that the clear flags name.
void PrepareBackBuffer();
// Before the window goes: every texture of the sprite table and of the backdrops is released, and
// drawing has no screen until the next context.
void ReleaseGraphics();

}  // namespace kvn
