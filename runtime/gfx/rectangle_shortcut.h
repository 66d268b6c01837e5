// Rectangles drawn without the rasteriser. A four-corner fan that fills whole pixels of the target
// with one colour and covers all of it is a clear; one that carries a texture's texels one to one
// onto whole pixels is a framebuffer copy. A software rasteriser shades every pixel of a quad, where
// a clear or a copy only moves memory; the play field and a screen's background are such quads.
// Either is taken only where the pixels come out exactly as drawing the two triangles gives them.
#pragma once

#include <cstdint>

#include "runtime/gfx/gl_device.h"

namespace kvn {

// Draws the fan (the batch of EndPolygon with the key it would be queued under) as a clear or a
// copy and returns true; false leaves it untouched for the draw queue.
bool DrawRectangleDirectly(const DrawKey& key, const PolygonVertex* vertices, int32_t count);

}  // namespace kvn
