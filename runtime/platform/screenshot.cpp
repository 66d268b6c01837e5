// Screenshots: reads the framebuffer being shown (the picture, else the back buffer) and writes a
// PNG file through libpng.
#include "runtime/platform/screenshot.h"

#include <GL/gl.h>
#include <png.h>

#include <cstdio>
#include <vector>

#include "runtime/platform/os_internal.h"

namespace kvn::platform {
namespace {

bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // OpenGL rows run bottom-up; the file's run top-down.
    for (int y = height - 1; y >= 0; --y)
      png_write_row(png, rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4);
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

}  // namespace

void RequestScreenshot(const std::string& path) { Os().pendingScreenshots.push_back(path); }

void TakePendingScreenshot(int width, int height) {
  if (Os().pendingScreenshots.empty() || width <= 0 || height <= 0) return;
  std::vector<unsigned char> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the screen has no transparency
  for (const std::string& path : Os().pendingScreenshots) {
    if (!WritePng(path, width, height, rgba)) std::fprintf(stderr, "kelvane: cannot write %s\n", path.c_str());
  }
  Os().pendingScreenshots.clear();
}

}  // namespace kvn::platform
