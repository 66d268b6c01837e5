// The parts of the 2D graphics that the window's life cycle drives: off-screen surface support,
// probed when the context is made, and the release of every texture before the window goes.
#pragma once

namespace kvn {

void InitOffscreenSupport();
void ReleaseAllTextures();
// Switches drawing back to the back buffer when an off-screen surface is active.
void EndOffscreenDrawing();
// Draws backdrop 0 over the whole screen when one is set; false when there is none.
bool DrawBackdropZero();

}  // namespace kvn
