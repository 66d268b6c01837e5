// The process on POSIX: SIGINT and SIGTERM as close requests (with a last resort for one that nothing
// takes), the executable from /proc, $TMPDIR, the debugger from /proc/self/status, glibc's heap, and
// the environment.
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/platform/os_internal.h"
#include "runtime/platform/os_process.h"

extern char** environ;

namespace kvn::platform {
namespace {

// Below this the driver allocates blocks every frame, which should stay in the heap.
constexpr int kOwnPagesFromBytes = 256 * 1024;

// A signal is a close request that the runtime takes at its next message pump. Should nothing take
// it within a second (a wait that takes in no events), the process ends here instead.
void OnQuitSignal(int number) {
  Os().quitSignal = 1;
  Os().lastQuitSignal = number;
  ::alarm(1);
}

void OnCloseNotTaken(int) {
  static const char kText[] = "kelvane: the signal to end was not taken within a second; ending now\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  ::_exit(128 + Os().lastQuitSignal);
}

}  // namespace

bool TakeQuitSignal() {
  if (Os().quitSignal == 0) return false;
  Os().quitSignal = 0;
  ::alarm(0);
  return true;
}

bool QuitSignalPending() { return Os().quitSignal != 0; }

bool DisplayAvailable(const char* program) {
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) return true;
  std::fprintf(stderr,
               "%s: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "set KVN_HEADLESS=1 to run without one\n",
               program);
  return false;
}

void InstallQuitHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  action.sa_handler = OnCloseNotTaken;
  sigaction(SIGALRM, &action, nullptr);
}

void TuneHeap() {
  // Blocks this large (textures, pictures read back, the driver's tables) get pages of their own,
  // given back when freed and left untouched where never written. The allocator would otherwise
  // raise the limit to the largest block freed, after which they come from the heap: a zeroed
  // one is then written through, and what they leave behind stays resident.
  mallopt(M_MMAP_THRESHOLD, kOwnPagesFromBytes);
}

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

void ReturnFreeMemory() { malloc_trim(0); }

std::string EnvironmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
}

std::vector<std::string> EnvironmentEntries() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

void SetEnvironmentValue(const std::string& name, const std::string& value) {
  if (value.empty()) {
    ::unsetenv(name.c_str());
  } else {
    ::setenv(name.c_str(), value.c_str(), 1);
  }
}

}  // namespace kvn::platform
