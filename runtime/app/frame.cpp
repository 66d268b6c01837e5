// The frame loop. PresentFrame does the per-frame work in a fixed order: frame clock, pause hold,
// input poll, quit keys, music loop, message pump, swap, clear, frame wait and render-state reset.
// The wait sleeps to just before the deadline and finishes on the clock, pumping messages before and
// after the sleep but never in a loop.
#include "runtime/app/frame.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/app/callbacks.h"
#include "runtime/app/engine.h"
#include "runtime/app/render_reset.h"
#include "runtime/audio/audio.h"
#include "runtime/gfx/gfx_lifecycle.h"
#include "runtime/gfx/render_state.h"
#include "runtime/input/input.h"
#include "runtime/platform/automation.h"
#include "runtime/platform/platform.h"
#include "runtime/values/error_state.h"

namespace kvn {

int32_t hasPerformanceCounter = 0;
double counterFrequency = 0;
double timerBase = 0.0;
double frameNow = 0;
double framePrevious = 0;
double timerStart = 0;
int32_t quitKeysEnabled = 1;

namespace {

enum class CallbackLookup { NotYet, Absent, Present };
CallbackLookup messageCallbackLookup = CallbackLookup::NotYet;
ScriptFunction messageCallback = nullptr;
int64_t presentedFrames = 0;

constexpr int kEscape = 1;
constexpr int kQuitKey129 = 129;
constexpr int kLeftAlt = 56;
constexpr int kF4 = 62;

// The frame wait wakes this long before the deadline (the sleep may overrun by the kernel's timer
// slack) and then reads the clock until at most kFinishAheadMs remain.
constexpr double kWakeAheadMs = 0.3;
constexpr double kFinishAheadMs = 0.1;

// Loading and the first frames of a screen (the driver compiles its shaders then) free many
// megabytes that would stay resident: a frame wait with this much time to spare gives them back,
// at most once a second.
constexpr double kReturnMemorySpareMs = 4;
constexpr double kReturnMemoryEveryMs = 1000;
double memoryReturnedMs = -kReturnMemoryEveryMs;

ScriptFunction ResolveMessageCallback() {
  if (messageCallbackLookup == CallbackLookup::NotYet) {
    messageCallback = FindScriptFunction("KVN_WIN32_MSG");
    messageCallbackLookup = messageCallback != nullptr ? CallbackLookup::Present : CallbackLookup::Absent;
  }
  return messageCallback;
}

bool QuitKeyDown() { return quitKeysEnabled != 0 && (KeyState(kEscape) != 0 || KeyState(kQuitKey129) != 0); }

void EndWithSuccess() {
  SetLastError(0);
  EndProgram();
}

// The pause loop: idles while the program is paused, pumping messages every 200 ms.
void PauseLoop() {
  std::printf("pause loop in showscreen/hibernate\n");
  std::fflush(stdout);
  while (paused != 0) {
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

// The counter reading at which TimerMs() shows ms (the tick count is the counter in whole milliseconds).
int64_t CounterAt(double ms) {
  const double countsPerMs = hasPerformanceCounter != 0 ? counterFrequency / 1000 : 1000;
  return static_cast<int64_t>(std::floor((ms + timerBase) * countsPerMs));
}

}  // namespace

void ResetFrameState() {
  timerBase = frameNow = framePrevious = timerStart = 0;
  quitKeysEnabled = 1;
  messageCallbackLookup = CallbackLookup::NotYet;
  messageCallback = nullptr;
  presentedFrames = 0;
}

int TimerInit() {
  hasPerformanceCounter = 0;
  double frequency = 0;
  if (platform::CounterFrequency(&frequency) && frequency > 0) {
    hasPerformanceCounter = 1;
    counterFrequency = frequency;
  }
  return hasPerformanceCounter;
}

double TimerMs() {
  if (hasPerformanceCounter != 0) {
    const int64_t scaled = platform::CounterValue() * 1000;
    const double value = static_cast<double>(scaled) / counterFrequency;
    if (timerBase == 0.0) timerBase = value;
    return value - timerBase;
  }
  const double ticks = platform::TickCountMs();
  if (timerBase == 0.0) timerBase = ticks;
  return ticks - timerBase;
}

double TimerSinceStart() { return TimerMs() - timerStart; }

double FrameTimeMs() {
  const double elapsed = frameNow - framePrevious;
  return elapsed > 0 ? elapsed : 1.0;
}

void RestartTimer() { frameNow = framePrevious = timerStart = TimerMs(); }

void SetFrameLimit(double rate) {
  if (Engine == nullptr) return;
  const auto frames = static_cast<int64_t>(rate);
  Engine->frameDurationMs = frames > 0 ? 1000.0 / static_cast<double>(frames) : 2.0;
}

void SleepMs(int ms) { platform::SleepMs(ms); }

void SetQuitKeyEnabled(double value) { quitKeysEnabled = value != 0 || value != value ? 1 : 0; }

int64_t PresentedFrames() { return presentedFrames; }

void PresentFrame() {
  platform::ScriptBeginFrame();
  ++presentedFrames;
  framePrevious = frameNow;
  frameNow = TimerMs();
  while (paused != 0) Hibernate();

  ResetKeyQueryCounter();
  RefreshKeyboard();
  MouseSample sample;
  UpdateMouse(&sample, true);

  const bool altF4 = KeyState(kLeftAlt) != 0 && KeyState(kF4) != 0;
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
  SetCapability(GL_BLEND, false);
  Render.currentAlpha = 1.0f;
  glColor4f(1, 1, 1, 1);
  ResetRenderState();
}

bool PumpMessages() {
  platform::PumpAudio();
  ScriptFunction callback = messageCallbackLookup == CallbackLookup::Present ? messageCallback : nullptr;
  platform::Event event;
  while (platform::PeekEvent()) {
    if (callback != nullptr) callback();
    if (!platform::PollEvent(&event)) break;
    WindowProc(event);
  }
  return true;
}

bool FlipBuffers() {
  if (Engine == nullptr) return false;
  EndOffscreenDrawing();
  if (!platform::SwapBuffers(Engine->window)) return false;

  if (DrawBackdropZero()) {
    if (Engine->clearDepthPending) {
      glClear(GL_DEPTH_BUFFER_BIT);
      Engine->clearDepthPending = false;
    }
  } else {
    GLbitfield mask = 0;
    if (Engine->clearEachFrame) mask |= GL_COLOR_BUFFER_BIT;
    if (Engine->clearDepthPending) mask |= GL_DEPTH_BUFFER_BIT;
    Engine->clearDepthPending = false;
    if (mask != 0) glClear(mask);
  }

  // Sleep on the absolute deadline, then finish on the clock alone: pumping messages in a loop would
  // cost a round trip to the display server each time.
  if (!PumpMessages()) return false;
  const double deadline = Engine->nextFrameTimeMs;
  double now = TimerMs();
  if (deadline - now > kReturnMemorySpareMs && now - memoryReturnedMs >= kReturnMemoryEveryMs) {
    platform::ReturnFreeMemory();
    memoryReturnedMs = now;
    now = TimerMs();
  }
  if (deadline - now > kWakeAheadMs) {
    platform::SleepUntil(CounterAt(deadline - kWakeAheadMs));
    if (!PumpMessages()) return false;
  }
  while (deadline - (now = TimerMs()) > kFinishAheadMs) platform::SpinWait();

  const double f = Engine->frameDurationMs;
  if (f > 0) {
    if (now <= deadline + f)
      Engine->nextFrameTimeMs = deadline + f;
    else if (now <= deadline + 2 * f)
      Engine->nextFrameTimeMs = deadline + 2 * f;
    else
      Engine->nextFrameTimeMs = now + f;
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
    if (paused != 0) {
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
  while (paused != 0) Hibernate();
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

}  // namespace kvn
