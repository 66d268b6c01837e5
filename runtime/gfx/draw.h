// Drawing into the current render target (rectangles, lines and pixels, every sprite-quad variant,
// the tiled backdrop, the pixel-exact collision tests): declared in the graphics front door (gfx.h),
// which this header stands for inside the runtime.
#pragma once

#include "runtime/gfx/gfx.h"
