// The frame loop. PresentFrame does the per-frame work in a fixed order: frame clock, pause hold,
// input poll, quit keys, music loop, message pump, swap, clear, frame wait and render-state reset.
// The wait sleeps to just before the deadline and finishes on the clock, pumping messages before and
// after the sleep but never in a loop.
#include "runtime/app/frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/app/app_state.h"
#include "runtime/app/callbacks.h"
#include "runtime/app/engine.h"
#include "runtime/audio/audio_lifecycle.h"
#include "runtime/base/clock.h"
#include "runtime/gfx/gfx_lifecycle.h"
#include "runtime/gfx/offscreen.h"
#include "runtime/gfx/render_state.h"
#include "runtime/image/image.h"
#include "runtime/input/input_lifecycle.h"
#include "runtime/platform/automation.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/scan_codes.h"
#include "runtime/values/error_state.h"

namespace kvn {

int32_t& quitKeysEnabled() { return App().quitKeysEnabled; }

namespace {

constexpr int kQuitKey129 = 129;  // the quit test's second key, which no key of a PC keyboard sends

// The frame wait wakes this long before the deadline (the sleep may overrun by the kernel's timer
// slack) and then reads the clock until at most kFinishAheadMs remain.
constexpr double kWakeAheadMs = 0.3;
constexpr double kFinishAheadMs = 0.1;

// Loading and the first frames of a screen (the driver compiles its shaders then) free many
// megabytes that would stay resident: a frame wait with this much time to spare gives them back,
// at most once a second. Walking a heap of some 30 MB takes up to several milliseconds on a busy
// machine, so the spare time is ample enough that the deadline never waits for it.
constexpr double kReturnMemorySpareMs = 15;

ScriptFunction ResolveMessageCallback() {
  AppState& app = App();
  if (app.messageCallbackLookup == CallbackLookup::NotYet) {
    app.messageCallback = FindScriptFunction("KVN_WIN32_MSG");
    app.messageCallbackLookup = app.messageCallback != nullptr ? CallbackLookup::Present : CallbackLookup::Absent;
  }
  return app.messageCallback;
}

bool QuitKeyDown() { return quitKeysEnabled() != 0 && (KeyState(scan::kEscape) != 0 || KeyState(kQuitKey129) != 0); }

void EndWithSuccess() {
  SetLastError(0);
  EndProgram();
}

// The pause loop: idles while the program is paused, pumping messages every 200 ms.
void PauseLoop() {
  std::printf("pause loop in showscreen/hibernate\n");
  std::fflush(stdout);
  while (paused() != 0) {
    platform::ScriptWaitStep(true);
    MusicLoopCheck();
    ResolveMessageCallback();
    if (!PumpMessages()) EndWithSuccess();
    SleepMs(200);
  }
  std::printf("pause loop ended\n");
  std::fflush(stdout);
}

struct PointerSnapshot {
  double x = 0, y = 0, button1 = 0, button2 = 0;
  bool operator==(const PointerSnapshot&) const = default;
};

PointerSnapshot ReadPointer() {
  PointerSnapshot snapshot;
  ReadMouse(&snapshot.x, &snapshot.y, &snapshot.button1, &snapshot.button2);
  return snapshot;
}

}  // namespace

void SetFrameLimit(double rate) {
  if (Engine() == nullptr) return;
  const auto frames = static_cast<int64_t>(rate);
  Engine()->frameDurationMs = frames > 0 ? 1000.0 / static_cast<double>(frames) : 2.0;
}

void SetQuitKeyEnabled(double value) { quitKeysEnabled() = value != 0 || value != value ? 1 : 0; }

int64_t PresentedFrames() { return App().presentedFrames; }

void PresentFrame() {
  platform::ScriptBeginFrame();
  ++App().presentedFrames;
  AdvanceFrameClock();
  while (paused() != 0) Hibernate();

  ResetKeyQueryCounter();
  RefreshKeyboard();
  MouseSample sample;
  UpdateMouse(&sample, true);

  const bool altF4 = KeyState(scan::kLeftAlt) != 0 && KeyState(scan::kF4) != 0;
  if (QuitKeyDown() || altF4) {
    EndWithSuccess();
    return;
  }
  MusicLoopCheck();
  ResolveMessageCallback();
  PumpMessages();
  if (!FlipBuffers()) {
    EndWithSuccess();
    return;
  }
  // The default state includes blending off and opaque white as colour and global alpha.
  ResetRenderState();
}

bool PumpMessages() {
  platform::PumpAudio();
  ScriptFunction callback = App().messageCallbackLookup == CallbackLookup::Present ? App().messageCallback : nullptr;
  platform::Event event;
  while (platform::PeekEvent()) {
    if (callback != nullptr) callback();
    if (!platform::PollEvent(&event)) break;
    WindowProc(event);
  }
  return true;
}

bool FlipBuffers() {
  if (Engine() == nullptr) return false;
  EndActiveSurface();
  if (!platform::SwapBuffers(Engine()->window)) return false;
  PrepareBackBuffer();

  // Sleep on the absolute deadline, then finish on the clock alone: pumping messages in a loop would
  // cost a round trip to the display server each time.
  if (!PumpMessages()) return false;
  const double deadline = Engine()->nextFrameTimeMs;
  double now = TimerMs();
  if (deadline - now > kReturnMemorySpareMs && now - App().memoryReturnedMs >= kReturnMemoryEveryMs) {
    platform::ReturnFreeMemory();
    App().memoryReturnedMs = now;
    now = TimerMs();
  }
  if (deadline - now > kWakeAheadMs) {
    platform::SleepUntil(CounterAtMs(deadline - kWakeAheadMs));
    if (!PumpMessages()) return false;
  }
  while (deadline - (now = TimerMs()) > kFinishAheadMs) platform::SpinWait();

  const double f = Engine()->frameDurationMs;
  if (f > 0) {
    if (now <= deadline + f)
      Engine()->nextFrameTimeMs = deadline + f;
    else if (now <= deadline + 2 * f)
      Engine()->nextFrameTimeMs = deadline + 2 * f;
    else
      Engine()->nextFrameTimeMs = now + f;
  }
  return true;
}

// A short wait for input; unbounded callers (the waits that loop until input arrives) let a headless
// run whose script is spent end instead of waiting for ever.
static void HibernateStep(bool unbounded) {
  platform::ScriptWaitStep(unbounded);
  const PointerSnapshot start = ReadPointer();
  for (int round = 0; round < 15; ++round) {
    MusicLoopCheck();
    ResolveMessageCallback();
    if (!PumpMessages()) EndProgram();
    if (paused() != 0) {
      PauseLoop();
      return;
    }
    ResetKeyQueryCounter();
    RefreshKeyboard();
    MouseSample sample;
    UpdateMouse(&sample, true);
    if (QuitKeyDown()) EndProgram();
    if (AnyKeyDown()) return;
    if (!(ReadPointer() == start)) return;
    for (int n = 0; n < JoyCount(); ++n) {
      if (JoystickActive(n)) return;
    }
    SleepMs(5);
  }
}

void Hibernate() { HibernateStep(false); }

void TakeWindowEvents() {
  platform::ScriptWaitStep(false);
  MusicLoopCheck();
  ResolveMessageCallback();
  PumpMessages();
  while (paused() != 0) Hibernate();
}

void WaitForKey() {
  while (TypedCharPending()) ReadTypedKey();
  while (!TypedCharPending()) {
    MusicLoopCheck();
    ResolveMessageCallback();
    if (!PumpMessages()) EndProgram();
    HibernateStep(true);
  }
  while (TypedCharPending()) ReadTypedKey();
}

void WaitForMouse() {
  const auto buttonsDown = [] {
    const PointerSnapshot pointer = ReadPointer();
    return pointer.button1 != 0 || pointer.button2 != 0;
  };
  while (buttonsDown()) HibernateStep(true);
  while (!buttonsDown()) HibernateStep(true);
  while (buttonsDown()) HibernateStep(true);
}

bool WriteScreenshot(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp) {
  ImageBuffer image;
  if (!image.Resize(width, height)) return false;
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(image.Pixel(0, y), rgbaBottomUp + static_cast<size_t>(height - 1 - y) * row, row);
  return WriteImageFile(path.c_str(), image, ImageFileFormat::Png);
}

}  // namespace kvn
