// Process services every system shares: start-up checks, the command line, the message box, the beep
// and the process exit. What each system does its own way (requests to end, the executable, the
// temporary folder, the debugger, the heap) is in process_posix.cpp and process_win32.cpp.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/platform/automation.h"
#include "runtime/platform/os_internal.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"

namespace kvn::platform {
namespace {

bool EnvFlag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' && std::string(value) != "0";
}

}  // namespace

bool InitProcess(int argc, char** argv) {
  Os().commandLine.clear();
  for (int i = 0; i < argc; ++i) {
    if (i > 0) Os().commandLine += ' ';
    Os().commandLine += argv[i];
  }
  State().headless = EnvFlag("KVN_HEADLESS");
  State().virtualClock = State().headless && !EnvFlag("KVN_REAL_CLOCK");
  if (!State().headless && !DisplayAvailable(argc > 0 ? argv[0] : "kelvane")) return false;
  std::string error;
  if (!LoadScriptFromEnvironment(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  InstallQuitHandlers();
  TuneHeap();
  return true;
}

bool IsHeadless() { return State().headless; }

const std::string& ProcessCommandLine() { return Os().commandLine; }

void ShowMessageBox(const char* title, const char* text) {
  if (!State().headless && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title, text, nullptr) == 0) return;
  std::fprintf(stderr, "%s: %s\n", title, text);
}

void Beep() {
  if (!State().headless) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
}

void ExitProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace kvn::platform
