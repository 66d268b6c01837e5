// The single engine object: the render window, its OpenGL context and the frame limiter. It
// registers the run's state of the 2D graphics (its tables and render state), which runtime/gfx/
// reaches through Graphics() for the engine's life.
#pragma once

#include <cstdint>

#include "runtime/gfx/graphics_state.h"
#include "runtime/platform/platform.h"

namespace kvn {

class OpenGLDovizide {
 public:
  explicit OpenGLDovizide(GraphicsState& graphics);
  virtual ~OpenGLDovizide();
  OpenGLDovizide(const OpenGLDovizide&) = delete;
  OpenGLDovizide& operator=(const OpenGLDovizide&) = delete;

  // Creates the window and context. colourBits 0: the desktop's depth; width or height 0: the size
  // of the created window. The fullscreen flag is accepted and not used.
  bool CreateRenderWindow(int width, int height, int colourBits, int frameRate, int multisample, bool fullscreen);
  bool SetWindowedMode();
  bool SetFullscreenMode();
  // Switches between the window and a fullscreen window over the whole desktop (no display mode
  // change); the picture keeps its size and is scaled to fit either.
  bool ToggleDesktopFullscreen();
  bool HideRenderWindow();
  void DestroyRenderWindow();
  bool IsFullscreen() const { return isFullscreen; }

  platform::Window* window = nullptr;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  int32_t colourBits = 0;
  bool isFullscreen = false;
  int32_t multisampleLevel = 0;
  platform::GLContext glContext = nullptr;
  double frameDurationMs = 0;
  double nextFrameTimeMs = 0;
  GraphicsState& graphics;  // the run context's

 private:
  bool OpenWindowAndContext(int width, int height, int samples);
};

// The engine of the run under way (a view of the run context's slot); null outside a run.
OpenGLDovizide* Engine();

// The sample count of a multisampled format with this many samples, halving the count until the
// probe finds one; 0 when none is found or the driver has no multisampling.
int ChooseMultisampleFormat(int samples, bool (*available)(int samples) = platform::MultisampleAvailable);
// Whether the current context's extension string names the extension as a whole word.
bool HasWglExtension(const char* name);

// The software-renderer notice: once per process, for a renderer known to draw in software.
void SoftwareRendererNotice(const char* renderer);
bool IsSoftwareRenderer(const char* renderer);

// The window procedure: one event of the render window.
void WindowProc(const platform::Event& event);

}  // namespace kvn
