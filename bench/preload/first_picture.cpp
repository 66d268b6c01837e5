// Preloaded by bench/peer_frame.sh into each program it compares: notes the moment a program first
// shows a frame of any kind, and the moment it first shows a picture, a frame that is not all of one
// colour (a window's cleared first frames do not count). Each frame is looked at just before SDL
// swaps it in (at most kFramesLooked of them, the frame's pixels read back once), and the moments
// the swaps return are added to the file that PEER_FRAME_PICTURE_FILE names, as "first-frame
// SECONDS" and "first-picture SECONDS" on the real-time clock.
// Everything is found at run time, so the library loads into any program.
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

struct SDL_Window;

namespace {

constexpr int kFramesLooked = 64;
int framesLooked = 0;

void Note(const char* what) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const char* path = std::getenv("PEER_FRAME_PICTURE_FILE");
  if (path == nullptr) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s %lld.%06ld\n", what, static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
    std::fclose(file);
  }
}

template <typename Function>
Function Find(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// Whether the frame about to be shown holds more than one colour. The state the read needs is set
// for it and put back.
bool FrameHasPicture(SDL_Window* window) {
  using GetDrawableSize = void (*)(SDL_Window*, int*, int*);
  using GetProcAddress = void* (*)(const char*);
  const auto drawableSize = Find<GetDrawableSize>("SDL_GL_GetDrawableSize");
  const auto procAddress = Find<GetProcAddress>("SDL_GL_GetProcAddress");
  if (drawableSize == nullptr || procAddress == nullptr) return false;
  const auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(procAddress("glBindFramebuffer"));
  const auto bindBuffer = reinterpret_cast<PFNGLBINDBUFFERPROC>(procAddress("glBindBuffer"));
  const auto getIntegerv = reinterpret_cast<decltype(&glGetIntegerv)>(procAddress("glGetIntegerv"));
  const auto readBuffer = reinterpret_cast<decltype(&glReadBuffer)>(procAddress("glReadBuffer"));
  const auto pixelStorei = reinterpret_cast<decltype(&glPixelStorei)>(procAddress("glPixelStorei"));
  const auto readPixels = reinterpret_cast<decltype(&glReadPixels)>(procAddress("glReadPixels"));
  if (bindFramebuffer == nullptr || bindBuffer == nullptr || getIntegerv == nullptr || readBuffer == nullptr ||
      pixelStorei == nullptr || readPixels == nullptr)
    return false;
  int width = 0;
  int height = 0;
  drawableSize(window, &width, &height);
  if (width <= 0 || height <= 0) return false;

  GLint framebuffer = 0, buffer = 0, packBuffer = 0, alignment = 4, rowLength = 0;
  getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
  getIntegerv(GL_READ_BUFFER, &buffer);
  getIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
  getIntegerv(GL_PACK_ALIGNMENT, &alignment);
  getIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
  bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  readBuffer(GL_BACK);
  bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  pixelStorei(GL_PACK_ALIGNMENT, 4);
  pixelStorei(GL_PACK_ROW_LENGTH, 0);
  std::vector<GLuint> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
  readBuffer(static_cast<GLenum>(buffer));
  bindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
  pixelStorei(GL_PACK_ALIGNMENT, alignment);
  pixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  for (const GLuint pixel : pixels) {
    if (pixel != pixels[0]) return true;
  }
  return false;
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
  using Swap = void (*)(SDL_Window*);
  static const auto swap = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  const bool look = framesLooked >= 0 && framesLooked < kFramesLooked;
  const bool picture = look && FrameHasPicture(window);
  if (look) ++framesLooked;
  if (swap != nullptr) swap(window);
  if (framesLooked == 1) Note("first-frame");
  if (!picture) return;
  framesLooked = -1;  // found: no frame is looked at again
  Note("first-picture");
}
