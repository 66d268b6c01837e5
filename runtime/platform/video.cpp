// The window and its OpenGL context on SDL2: the offscreen video driver when headless (on Windows
// the desktop's, with the window kept hidden), the desktop's otherwise. The context is a
// compatibility context, so fixed-function OpenGL works.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>

#include <string>
#include <vector>
#endif

#include "runtime/platform/os_internal.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"

namespace kvn::platform {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The display and OpenGL libraries keep allocations for the life of the process and unload their
// driver modules when the last context goes, which would leave blocks the leak check at shutdown can
// neither reach nor name (and so not match with its suppressions). Under the sanitizers every
// library loaded once a window or a context is made stays mapped to the end.
void KeepLoadedLibraries() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
          static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void KeepLoadedLibraries() {}
#endif

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The dynamic TLS blocks that the address sanitizer tracks go stale when the display libraries'
// modules come and go, and its leak check then reads through them; leave dynamic TLS untracked.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace {

// The offscreen driver draws through EGL, which Windows does not have: a headless run there keeps the
// desktop's driver, its window never shown.
#if defined(_WIN32)
constexpr bool kOffscreenDriver = false;
#else
constexpr bool kOffscreenDriver = true;
#endif

bool KeptHidden() { return State().headless && !kOffscreenDriver; }

void SetGLAttributes(int samples) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  // A multisampled window is drawn into directly; any other gets its depth and stencil buffers with
  // its picture, when a program first needs them.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, samples > 0 ? 24 : 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, samples > 0 ? 8 : 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

}  // namespace

bool InitVideo() {
  PlatformState& state = State();
  if (state.videoStarted) return true;
  if (state.headless && kOffscreenDriver) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "kelvane: video start-up failed: %s\n", SDL_GetError());
    return false;
  }
  SDL_DisableScreenSaver();
  WatchPresses();
  state.videoStarted = true;
  return true;
}

void QuitVideo() {
  PlatformState& state = State();
  if (!state.videoStarted) return;
#if defined(__SANITIZE_ADDRESS__)
  // The leak checker cannot follow the display and OpenGL libraries past this point (their driver
  // threads and unloaded modules break its end-of-process pass), so a run that started the display is
  // checked here, at the end of its shutdown, over everything allocated until now. A leak ends the
  // process as the end-of-process check would; otherwise that later pass is switched off.
  if (__lsan_do_recoverable_leak_check() != 0) {
    std::fputs("kelvane: memory leaked before the display closed\n", stderr);
    std::_Exit(23);
  }
  __lsan_do_leak_check();
#endif
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  state.videoStarted = false;
}

DisplaySize DesktopSize() {
  DisplaySize size{640, 480, 32};
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    size.width = mode.w;
    size.height = mode.h;
    size.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    if (size.bitsPerPixel == 24 && SDL_BYTESPERPIXEL(mode.format) == 4) size.bitsPerPixel = 32;
  }
  return size;
}

DisplaySize WorkArea(Window* window) {
  const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window->sdl) : 0;
  SDL_Rect area;
  if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &area) == 0)
    return DisplaySize{area.w, area.h, DesktopSize().bitsPerPixel};
  return DesktopSize();
}

Window* OpenWindow(const char* title, int width, int height, int samples) {
  SetGLAttributes(samples);
  SDL_Window* sdl =
      SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  KeepLoadedLibraries();
  if (sdl == nullptr) return nullptr;
  State().currentWindow = sdl;
  State().window = new Window{sdl, width, height, samples, false};
  return State().window;
}

void DestroyWindow(Window* window) {
  if (window == nullptr) return;
  if (State().currentWindow == window->sdl) State().currentWindow = nullptr;
  if (State().window == window) State().window = nullptr;
  SDL_DestroyWindow(window->sdl);
  delete window;
}

void SetWindowTitle(Window* window, const char* title) {
  if (window != nullptr) SDL_SetWindowTitle(window->sdl, title);
}

void ShowWindow(Window* window) {
  if (window != nullptr && !KeptHidden()) SDL_ShowWindow(window->sdl);
}

void HideWindow(Window* window) {
  if (window != nullptr) SDL_HideWindow(window->sdl);
}

void RaiseWindow(Window* window) {
  if (window != nullptr && !KeptHidden()) SDL_RaiseWindow(window->sdl);
}

void PlaceWindow(Window* window, int x, int y, int width, int height) {
  if (window == nullptr) return;
  SDL_SetWindowSize(window->sdl, width, height);
  SDL_SetWindowPosition(window->sdl, x, y);
}

void ClientSize(Window* window, int* width, int* height) {
  *width = *height = 0;
  if (window != nullptr) SDL_GetWindowSize(window->sdl, width, height);
}

bool SetFullscreen(Window* window, bool fullscreen, int bitsPerPixel) {
  if (window == nullptr) return false;
  if (!fullscreen) return SDL_SetWindowFullscreen(window->sdl, 0) == 0;
  SDL_DisplayMode wanted{};
  SDL_GetWindowSize(window->sdl, &wanted.w, &wanted.h);
  if (bitsPerPixel == 16) wanted.format = SDL_PIXELFORMAT_RGB565;
  SDL_DisplayMode closest;
  const int display = SDL_GetWindowDisplayIndex(window->sdl);
  if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest) == nullptr) return false;
  if (SDL_SetWindowDisplayMode(window->sdl, &closest) != 0) return false;
  return SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN) == 0;
}

bool SetDesktopFullscreen(Window* window, bool fullscreen) {
  if (window == nullptr) return false;
  return SDL_SetWindowFullscreen(window->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

GLContext CreateGLContext(Window* window) {
  GLContext context = window != nullptr ? SDL_GL_CreateContext(window->sdl) : nullptr;
  KeepLoadedLibraries();
  return context;
}

bool MakeCurrent(Window* window, GLContext context) {
  if (SDL_GL_MakeCurrent(window != nullptr ? window->sdl : nullptr, context) != 0) return false;
  if (window != nullptr && context != nullptr) AttachPicture(window, context);
  return true;
}

void DeleteGLContext(GLContext context) {
  if (context == nullptr) return;
  ForgetPicture(context);
  SDL_GL_DeleteContext(context);
}

bool GLProvides(const char* name) {
  if (name[0] == '\0') return false;
  if (SDL_GL_GetCurrentContext() != nullptr && SDL_GL_ExtensionSupported(name) == SDL_TRUE) return true;
  return GLLibraryExports(name);
}

bool SwapBuffers(Window* window) {
  if (window == nullptr) return false;
  ShowPicture(window);
  SDL_GL_SwapWindow(window->sdl);
  return true;
}

bool MultisampleAvailable(int samples) {
  if (samples <= 0) return false;
  SetGLAttributes(samples);
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  bool available = false;
  if (probe != nullptr) {
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_CreateContext(probe);
    if (context != nullptr) {
      int buffers = 0;
      available = SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers) == 0 && buffers > 0;
      SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    if (previous != nullptr) SDL_GL_MakeCurrent(previousWindow, previous);
  }
  SetGLAttributes(0);
  return available;
}

}  // namespace kvn::platform
