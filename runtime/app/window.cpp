// The render window and its OpenGL context: creation, windowed and fullscreen modes (and the
// desktop fullscreen that Alt+Enter and F11 switch), hiding and destruction, the multisample format
// search, the software-renderer notice, the program's warning boxes and the window procedure that turns window events
// into pause, resume and program end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/app/callbacks.h"
#include "runtime/app/engine.h"
#include "runtime/app/frame.h"
#include "runtime/app/runtime_context.h"
#include "runtime/app/settings.h"
#include "runtime/base/clock.h"
#include "runtime/base/log.h"
#include "runtime/gfx/gfx_lifecycle.h"
#include "runtime/gfx/render_state.h"
#include "runtime/input/input_lifecycle.h"
#include "runtime/values/error_state.h"

namespace kvn {

OpenGLDovizide* Engine() { return CurrentRun() != nullptr ? CurrentRun()->engine.get() : nullptr; }

namespace {

constexpr const char* kBuiltInNotice =
    "Please update your GFX adapter's driver\nso it can render OpenGL by HARDWARE\n\n\n"
    "Bitte aktualisieren Sie Ihren\nGrafkkartentreiber, damit er OpenGL\nper HARDWARE unterst\xFCtzt!";

// The notice is read as Latin-1 (the built-in text is); the message box wants UTF-8. Windows-1252
// text differs from Latin-1 only in bytes 0x80 to 0x9F, which come out as control characters.
std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

}  // namespace

OpenGLDovizide::OpenGLDovizide(GraphicsState& state) : graphics(state) { UseGraphics(&graphics); }

OpenGLDovizide::~OpenGLDovizide() {
  if (window != nullptr) DestroyRenderWindow();
  if (glContext != nullptr) {
    platform::DeleteGLContext(glContext);
    glContext = nullptr;
  }
  if (Graphics() == &graphics) UseGraphics(nullptr);
}

bool IsSoftwareRenderer(const char* renderer) {
  if (renderer == nullptr) return false;
  if (std::strcmp(renderer, "Mesa Windows GDI Driver") == 0) return true;
  for (const char* name : {"llvmpipe", "softpipe", "swrast"}) {
    if (std::strncmp(renderer, name, std::strlen(name)) == 0) return true;
  }
  return false;
}

void SoftwareRendererNotice(const char* renderer) {
  if (AppProcess().softwareNoticeShown) return;
  AppProcess().softwareNoticeShown = true;
  if (!IsSoftwareRenderer(renderer)) return;
  WriteLog("*** OpenGL Software Emulation - update driver!\n");
  FILE* file = std::fopen("opengldriver.txt", "rb");
  if (file == nullptr) return;
  char text[2048];
  const size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  const std::string message = n > 0 ? std::string(text, n) : std::string(kBuiltInNotice);
  platform::ShowMessageBox("No OpenGL Hardware Drivers", Latin1ToUtf8(message).c_str());
}

void ShowWarningBox(const RtString& title, const RtString& text) {
  if (platform::IsHeadless()) return;
  platform::ShowMessageBox(title.c_str(), text.c_str());
}

bool HasWglExtension(const char* name) {
  const char* extensions = platform::GLExtensionString();
  const size_t length = std::strlen(name);
  if (length == 0) return false;
  for (const char* at = std::strstr(extensions, name); at != nullptr; at = std::strstr(at + 1, name)) {
    const bool startsWord = at == extensions || at[-1] == ' ';
    const bool endsWord = at[length] == ' ' || at[length] == '\0';
    if (startsWord && endsWord) return true;
  }
  return false;
}

int ChooseMultisampleFormat(int samples, bool (*available)(int samples)) {
  // The context's own extension string stands in for the pixel-format extension query.
  if (!HasWglExtension("GL_ARB_multisample") && !HasWglExtension("WGL_ARB_multisample")) return 0;
  for (int count = samples; count > 0; count /= 2) {
    if (available(count)) return count;
  }
  return 0;
}

bool OpenGLDovizide::OpenWindowAndContext(int width, int height, int samples) {
  window = platform::OpenWindow("Kelvane", width, height, samples);
  if (window == nullptr) return false;
  if (glContext == nullptr) glContext = platform::CreateGLContext(window);
  if (!platform::MakeCurrent(window, glContext)) {
    platform::DeleteGLContext(glContext);
    glContext = platform::CreateGLContext(window);
    platform::MakeCurrent(window, glContext);
  }
  return true;
}

bool OpenGLDovizide::CreateRenderWindow(int width, int height, int bits, int frameRate, int multisample,
                                        bool /*fullscreen*/) {
  frameDurationMs = frameRate > 0 ? 1000.0 / frameRate : 2.0;
  if (!platform::InitVideo()) return false;
  multisampleLevel = multisample;
  WriteLog("WIN32 init video\n");
  App().desktop = platform::DesktopSize();

  if (!OpenWindowAndContext(width, height, 0)) return false;
  int windowWidth = 0;
  int windowHeight = 0;
  platform::ClientSize(window, &windowWidth, &windowHeight);
  const int storedBits = bits != 0 ? bits : App().desktop.bitsPerPixel;
  const int storedWidth = width != 0 ? width : windowWidth;
  const int storedHeight = height != 0 ? height : windowHeight;
  colourBits = storedBits;
  clientWidth = storedWidth;
  clientHeight = storedHeight;
  isFullscreen = false;

  const int requested = multisampleLevel;
  multisampleLevel = 0;
  if (requested != 0) {
    const int samples = ChooseMultisampleFormat(requested);
    if (samples > 0) {
      // Destroying the window zeroes the stored size; the new window gets the first one's size.
      DestroyRenderWindow();
      platform::DeleteGLContext(glContext);
      glContext = nullptr;
      if (!OpenWindowAndContext(storedWidth, storedHeight, samples)) return false;
    }
  }

  std::string& rendererName = AppProcess().rendererName;
  if (rendererName.empty()) rendererName = RendererName();
  SoftwareRendererNotice(rendererName.c_str());

  GraphicsContextCreated(storedWidth, storedHeight);
  colourBits = storedBits;
  clientWidth = storedWidth;
  clientHeight = storedHeight;
  isFullscreen = false;

  WriteLog("get accurate timer - 1st call\n");
  nextFrameTimeMs = TimerMs();
  WriteLog("flip - 1st call\n");
  FlipBuffers();

  LoadGraphicsExtensions();

  platform::HideWindow(window);
  WriteLog("2D VP\n");
  ResetRenderState();
  WriteLog("OGRB init [OK]\n");
  return true;
}

bool OpenGLDovizide::SetWindowedMode() {
  if (window == nullptr) return false;
  if (isFullscreen) {
    platform::SetFullscreen(window, false, 0);
    SleepMs(500);
  }
  const platform::DisplaySize area = platform::WorkArea(window);
  // The window opens at the largest multiple of the screen size asked for that fits the work area;
  // the picture keeps the screen size whatever the window's.
  const int32_t asked = platform::IsHeadless() ? 1 : std::max(1, ProjectSettings().windowScale);
  int32_t scale = asked;
  while (scale > 1 && (clientWidth * scale > area.width || clientHeight * scale > area.height)) --scale;
  // Said once, when the window first opens: a return from fullscreen would only repeat it.
  bool& fitReported = AppProcess().scaleFitReported;
  if (scale < asked && !fitReported) {
    std::fprintf(stderr, "scale %d does not fit a %dx%d screen; using %d\n", asked, area.width, area.height, scale);
    fitReported = true;
  }
  const int32_t width = clientWidth * scale;
  const int32_t height = clientHeight * scale;
  platform::PlaceWindow(window, (area.width - width) / 2, (area.height - height) / 2, width, height);
  platform::ShowWindow(window);
  platform::RaiseWindow(window);
  SetViewport(0, 0, 0, 0);
  isFullscreen = false;
  return true;
}

bool OpenGLDovizide::SetFullscreenMode() {
  if (window == nullptr) return false;
  const int bits = colourBits != 0 && colourBits != App().desktop.bitsPerPixel ? colourBits : 0;
  if (!platform::SetFullscreen(window, true, bits) && (bits == 0 || !platform::SetFullscreen(window, true, 0))) {
    platform::Beep();
    WriteLog("No Fullscreen Mode available\n");
    SetWindowedMode();
    return false;
  }
  SetViewport(0, 0, 0, 0);
  platform::ShowWindow(window);
  platform::RaiseWindow(window);
  isFullscreen = true;
  return true;
}

bool OpenGLDovizide::ToggleDesktopFullscreen() {
  if (window == nullptr) return false;
  if (!platform::SetDesktopFullscreen(window, !isFullscreen)) {
    WriteLog("No Fullscreen Mode available\n");
    return false;
  }
  isFullscreen = !isFullscreen;
  return true;
}

bool OpenGLDovizide::HideRenderWindow() {
  if (isFullscreen) platform::SetFullscreen(window, false, 0);
  platform::HideWindow(window);
  isFullscreen = false;
  PumpMessages();
  return true;
}

void OpenGLDovizide::DestroyRenderWindow() {
  ReleaseGraphics();
  if (isFullscreen) SetWindowedMode();
  platform::MakeCurrent(nullptr, nullptr);
  platform::DestroyWindow(window);
  window = nullptr;
  clientWidth = clientHeight = 0;
}

void WindowProc(const platform::Event& event) {
  switch (event.type) {
    case platform::EventType::FocusLost:
      if (ProjectSettings().debugMode == 0) {
        const RtString title = WindowTitle() + " <pause>";
        if (Engine() != nullptr) platform::SetWindowTitle(Engine()->window, title.c_str());
        SetPaused(1);
      }
      break;
    case platform::EventType::FocusGained:
      if (ProjectSettings().debugMode == 0) {
        if (Engine() != nullptr) platform::SetWindowTitle(Engine()->window, WindowTitle().c_str());
        SetPaused(0);
      }
      break;
    case platform::EventType::Close:
      EndProgram();
      // Only reached while an end is already under way: the window goes, as on a deactivation.
      if (Engine() != nullptr && Engine()->window != nullptr) {
        platform::DestroyWindow(Engine()->window);
        Engine()->window = nullptr;
      }
      if (ProjectSettings().debugMode == 0) SetPaused(1);
      break;
    case platform::EventType::KeyDown:
      // Alt+Enter and F11 switch between the window and the whole desktop; that Enter types nothing.
      if (((event.scanCode == 28 || event.scanCode == 156) && event.alt) || event.scanCode == 87) {
        if (Engine() != nullptr) Engine()->ToggleDesktopFullscreen();
        break;
      }
      // Enter, Backspace and Tab type their control characters, as the keyboard's own messages do.
      if (event.scanCode == 28 || event.scanCode == 156) PushTypedChar(13);
      if (event.scanCode == 14) PushTypedChar(8);
      if (event.scanCode == 15) PushTypedChar(9);
      break;
    case platform::EventType::Text:
      for (const char c : event.text) PushTypedChar(static_cast<signed char>(c));
      break;
    case platform::EventType::MouseWheel: AddMouseWheel(event.wheel); break;
    default: break;
  }
}

}  // namespace kvn
