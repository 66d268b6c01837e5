// Backdrops: pictures too large for one texture, decoded with every decoder and no colour key and
// cut into square tiles, and the clear colour of the frames.
#pragma once

#include <cstdint>

#include "runtime/values/rt_string.h"

namespace kvn {

// Backdrop n from a located file; false (the backdrop released or partly made) when it cannot be
// decoded or uploaded. A picture beyond 8 x 8 tiles keeps its top-left part.
bool LoadBackdropImage(int32_t n, const char* located);
void ReleaseBackdrop(int32_t n);
// Backdrop 0 from a script's file name, drawn at once; a file that cannot be had sets the error,
// releases it and clears to black.
void LoadBackground(const RtString& file);
// Releases backdrop 0; -1 then turns the per-frame clearing off, any other 0x00BBGGRR colour turns
// it on and clears the colour buffer at once.
void SetClearColour(double colour);

}  // namespace kvn
