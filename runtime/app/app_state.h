// The application layer's state: what one run changes (the pause state, the quit keys, the frame
// count, the message callback's look-up, the window's title and desktop) in AppState, which the run
// context holds, and what lasts as long as the process in AppProcessState.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/app/callbacks.h"
#include "runtime/app/settings.h"
#include "runtime/platform/platform.h"
#include "runtime/values/rt_string.h"

namespace kvn {

struct RuntimeContext;

// Whether the script's "KVN_WIN32_MSG" function has been looked up, and what was found.
enum class CallbackLookup { NotYet, Absent, Present };

// A frame wait with time to spare gives freed memory back to the system at most this often.
inline constexpr double kReturnMemoryEveryMs = 1000;

struct AppState {
  int32_t paused = 0;
  int32_t autoPause = 1;  // focus changes pause
  int32_t quitKeysEnabled = 1;
  CallbackLookup messageCallbackLookup = CallbackLookup::NotYet;
  ScriptFunction messageCallback = nullptr;
  int64_t presentedFrames = 0;
  double memoryReturnedMs = -kReturnMemoryEveryMs;
  RtString windowTitle;
  platform::DisplaySize desktop;  // read when the render window is made
};

// Process-lifetime: what the program sets before its run starts (the settings, the script function
// table, the command line, the application identifier), what is said once per process (the
// software-renderer notice, a window scale that does not fit), the renderer's name once known, and
// the run under way with whether its shutdown has begun.
struct AppProcessState {
  ProjectSettingsRecord projectSettings;
  const ScriptFunctionEntry* scriptFunctions = nullptr;
  RtString commandLine;
  RtString appId;
  bool softwareNoticeShown = false;
  bool scaleFitReported = false;
  std::string rendererName;
  std::unique_ptr<RuntimeContext> run;
  bool shutdownBegun = false;
  AppState standby;  // serves App() outside a run
};

// The app state of the run under way, or the standby one outside a run.
AppState& App();
AppProcessState& AppProcess();

}  // namespace kvn
