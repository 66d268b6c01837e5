// Pictures of presented frames for scripted runs: the back buffer is read just before the buffer
// swap that presents it and handed to the screenshot writer (SetScreenshotWriter, platform.h).
#pragma once

#include <string>

namespace kvn::platform {

void RequestScreenshot(const std::string& path);
// Hands the pending picture, if any, from the current back buffer to the writer. Called before each swap.
void TakePendingScreenshot(int width, int height);

}  // namespace kvn::platform
