// The event queue of the render window: close requests (window, SIGINT, SIGTERM), focus changes,
// keys, typed text, mouse buttons and wheel, joystick arrivals, merged with scripted events.
#include <SDL.h>

#include "runtime/platform/automation.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"
#include "runtime/platform/screenshot.h"

namespace kvn::platform {
namespace {

std::string Latin1FromUtf8(const char* text) {
  std::string out;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else if ((*p & 0xE0) == 0xC0 && p[1] != 0) {
      const unsigned code = ((*p & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      ++p;
      if (code < 256) out += static_cast<char>(code);
    }
  }
  return out;
}

void RefreshWindow() {
  Window* window = State().window;
  if (window == nullptr || !window->hasPicture) return;
  ShowPicture(window);
  SDL_GL_SwapWindow(window->sdl);
}

bool ForRenderWindow(Uint32 windowId) {
  SDL_Window* window = State().currentWindow;
  return window == nullptr || windowId == 0 || SDL_GetWindowID(window) == windowId;
}

// Turns an SDL event into ours; false for events the runtime does not use.
bool Translate(const SDL_Event& sdl, Event* event) {
  *event = Event();
  switch (sdl.type) {
    case SDL_QUIT: event->type = EventType::Close; return true;
    case SDL_WINDOWEVENT:
      if (!ForRenderWindow(sdl.window.windowID)) return false;
      switch (sdl.window.event) {
        case SDL_WINDOWEVENT_CLOSE: event->type = EventType::Close; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: event->type = EventType::FocusLost; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: event->type = EventType::FocusGained; return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // A paused program presents no frames, so the window shows its picture again by itself.
          RefreshWindow();
          return false;
        default: return false;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      event->type = sdl.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
      event->down = sdl.type == SDL_KEYDOWN;
      event->scanCode = ScanCodeFromSdl(sdl.key.keysym.scancode);
      event->alt = (sdl.key.keysym.mod & KMOD_ALT) != 0;
      return event->scanCode != 0;
    case SDL_TEXTINPUT:
      event->type = EventType::Text;
      event->text = Latin1FromUtf8(sdl.text.text);
      return !event->text.empty();
    case SDL_MOUSEBUTTONDOWN:
      event->type = EventType::MouseButton;
      event->down = true;
      event->button = sdl.button.button == SDL_BUTTON_LEFT     ? 0
                      : sdl.button.button == SDL_BUTTON_RIGHT  ? 1
                      : sdl.button.button == SDL_BUTTON_MIDDLE ? 2
                                                               : sdl.button.button - 1;
      return true;
    case SDL_MOUSEWHEEL:
      event->type = EventType::MouseWheel;
      event->wheel = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.wheel.y : sdl.wheel.y;
      return true;
    case SDL_JOYDEVICEADDED: event->type = EventType::JoystickAdded; return true;
    case SDL_JOYDEVICEREMOVED: event->type = EventType::JoystickRemoved; return true;
    default: return false;
  }
}

}  // namespace

namespace {

bool NoteFocus(const Event& event) {
  if (event.type == EventType::FocusLost) State().focused = false;
  if (event.type == EventType::FocusGained) State().focused = true;
  return true;
}

}  // namespace

bool PollEvent(Event* event) {
  if (TakeQuitSignal()) {
    *event = Event();
    event->type = EventType::Close;
    return true;
  }
  while (ScriptPollEvent(event)) {
    if (event->type != EventType::Screenshot) return NoteFocus(*event);
    RequestScreenshot(event->text);
  }
  if (!State().videoStarted) return false;
  SDL_Event sdl;
  while (SDL_PollEvent(&sdl) != 0) {
    if (!Translate(sdl, event)) continue;
    // A scripted run takes its focus from the script alone, so that what a window manager does with
    // the focus cannot pause or resume it (WindowHasFocus goes by the same rule).
    const bool focus = event->type == EventType::FocusLost || event->type == EventType::FocusGained;
    if (focus && ScriptActive()) continue;
    return NoteFocus(*event);
  }
  return false;
}

bool CloseRequestPending() {
  if (QuitSignalPending()) return true;
  if (!State().videoStarted) return false;
  SDL_PumpEvents();
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
  SDL_Event pending[64];
  const int count = SDL_PeepEvents(pending, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < count; ++i) {
    if (pending[i].window.event == SDL_WINDOWEVENT_CLOSE && ForRenderWindow(pending[i].window.windowID)) return true;
  }
  return false;
}

bool PeekEvent() {
  if (QuitSignalPending() || ScriptEventPending()) return true;
  if (!State().videoStarted) return false;
  SDL_PumpEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

}  // namespace kvn::platform
