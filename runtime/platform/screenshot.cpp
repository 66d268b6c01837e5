// Screenshots: reads the framebuffer being shown (the picture, else the back buffer) and hands its
// pixels to the writer the layer above installed.
#include "runtime/platform/screenshot.h"

#include <GL/gl.h>

#include <cstdio>
#include <vector>

#include "runtime/platform/os_internal.h"
#include "runtime/platform/platform.h"

namespace kvn::platform {

void SetScreenshotWriter(ScreenshotWriter writer) { Os().screenshotWriter = writer; }

void RequestScreenshot(const std::string& path) { Os().pendingScreenshots.push_back(path); }

void TakePendingScreenshot(int width, int height) {
  if (Os().pendingScreenshots.empty() || width <= 0 || height <= 0) return;
  std::vector<unsigned char> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the screen has no transparency
  const ScreenshotWriter write = Os().screenshotWriter;
  for (const std::string& path : Os().pendingScreenshots) {
    if (write == nullptr || !write(path, width, height, rgba.data()))
      std::fprintf(stderr, "kelvane: cannot write %s\n", path.c_str());
  }
  Os().pendingScreenshots.clear();
}

}  // namespace kvn::platform
