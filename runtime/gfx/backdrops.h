// Backdrops: pictures too large for one texture, decoded with every decoder and no colour key and
// cut into square tiles, and the clear colour of the frames. The operations a program calls are in the
// graphics front door (gfx.h); here is loading a located file into a backdrop.
#pragma once

#include <cstdint>

#include "runtime/gfx/gfx.h"
#include "runtime/values/rt_string.h"

namespace kvn {

// Backdrop n from a located file; false (the backdrop released or partly made) when it cannot be
// decoded or uploaded. A picture beyond 8 x 8 tiles keeps its top-left part.
bool LoadBackdropImage(int32_t n, const char* located);

}  // namespace kvn
