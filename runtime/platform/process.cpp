// Process services: start-up checks, command line, executable path, temporary folder, debugger
// detection and debug text, message box, beep, giving free heap memory back, process exit, and
// SIGINT/SIGTERM as close requests (with a last resort for a close request that nothing takes).
#include <SDL.h>
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "runtime/platform/automation.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"

namespace kvn::platform {
namespace {

// Below this the driver allocates blocks every frame, which should stay in the heap.
constexpr int kOwnPagesFromBytes = 256 * 1024;

std::string commandLine;
volatile std::sig_atomic_t quitSignal = 0;
volatile std::sig_atomic_t lastQuitSignal = 0;

// A signal is a close request that the runtime takes at its next message pump. Should nothing take
// it within a second (a wait that takes in no events), the process ends here instead.
void OnQuitSignal(int number) {
  quitSignal = 1;
  lastQuitSignal = number;
  ::alarm(1);
}

void OnCloseNotTaken(int) {
  static const char kText[] = "kelvane: the signal to end was not taken within a second; ending now\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  ::_exit(128 + lastQuitSignal);
}

bool EnvFlag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' && std::string(value) != "0";
}

}  // namespace

bool TakeQuitSignal() {
  if (quitSignal == 0) return false;
  quitSignal = 0;
  ::alarm(0);
  return true;
}

bool QuitSignalPending() { return quitSignal != 0; }

bool InitProcess(int argc, char** argv) {
  commandLine.clear();
  for (int i = 0; i < argc; ++i) {
    if (i > 0) commandLine += ' ';
    commandLine += argv[i];
  }
  State().headless = EnvFlag("KVN_HEADLESS");
  State().virtualClock = State().headless && !EnvFlag("KVN_REAL_CLOCK");
  if (!State().headless && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fprintf(stderr,
                 "%s: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                 "set KVN_HEADLESS=1 to run without one\n",
                 argc > 0 ? argv[0] : "kelvane");
    return false;
  }
  std::string error;
  if (!LoadScriptFromEnvironment(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  action.sa_handler = OnCloseNotTaken;
  sigaction(SIGALRM, &action, nullptr);
  // Blocks this large (textures, pictures read back, the driver's tables) get pages of their own,
  // given back when freed and left untouched where never written. The allocator would otherwise
  // raise the limit to the largest block freed, after which they come from the heap: a zeroed
  // one is then written through, and what they leave behind stays resident.
  mallopt(M_MMAP_THRESHOLD, kOwnPagesFromBytes);
  return true;
}

bool IsHeadless() { return State().headless; }

const std::string& ProcessCommandLine() { return commandLine; }

std::string ExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return std::string();
  path.resize(static_cast<size_t>(n));
  return path;
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = (tmp != nullptr && tmp[0] != '\0') ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool DebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  }
  return false;
}

void DebugOutput(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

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

void ReturnFreeMemory() { malloc_trim(0); }

void ExitProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

}  // namespace kvn::platform
