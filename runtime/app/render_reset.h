// The default 2D OpenGL state, applied at start-up and after every presented frame.
#pragma once

namespace kvn {

void ResetRenderState();

}  // namespace kvn
