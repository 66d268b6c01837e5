// The process in the browser: a page gets no signals and has no executable file, debugger query or
// heap to tune. The program's path is the one the page gives it (the module's program name, which
// the page sets to where its files are), made absolute; the environment is the program's own.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/platform/os_files.h"
#include "runtime/platform/os_internal.h"
#include "runtime/platform/os_process.h"

extern char** environ;

// The program's name as the page or node gave it, into the buffer; 0 when it does not fit.
EM_JS(int, KvnWebProgramNameInto, (char* buffer, int size), {
  if (lengthBytesUTF8(thisProgram) + 1 > size) return 0;
  return stringToUTF8(thisProgram, buffer, size);
});

namespace kvn::platform {

// Nothing sends signals to a page; a request to end arrives through the message pump. One set by the
// runtime itself is taken like a signal elsewhere.
bool TakeQuitSignal() {
  if (Os().quitSignal == 0) return false;
  Os().quitSignal = 0;
  return true;
}

bool QuitSignalPending() { return Os().quitSignal != 0; }

// The page's canvas is the display.
bool DisplayAvailable(const char* /*program*/) { return true; }

void InstallQuitHandlers() {}

void TuneHeap() {}

std::string ExecutablePath() {
  std::string name(4096, '\0');
  const int length = KvnWebProgramNameInto(name.data(), static_cast<int>(name.size()));
  if (length <= 0) return std::string();
  name.resize(static_cast<size_t>(length));
  if (name.rfind("./", 0) == 0) name.erase(0, 2);
  if (IsAbsolutePath(name)) return name;
  std::string folder = CurrentFolder();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + name;
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = (tmp != nullptr && tmp[0] != '\0') ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool DebuggerAttached() { return false; }

// Standard error is the browser's console.
void DebugOutput(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

// WebAssembly memory never shrinks: freed pages stay with the program for its next blocks.
void ReturnFreeMemory() {}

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
