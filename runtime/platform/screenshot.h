// Pictures of presented frames for scripted runs: the back buffer is saved as PNG just before the
// buffer swap that presents it.
#pragma once

#include <string>

namespace kvn::platform {

void RequestScreenshot(const std::string& path);
// Saves the pending picture, if any, from the current back buffer. Called before each swap.
void TakePendingScreenshot(int width, int height);

}  // namespace kvn::platform
