// The process on Windows: Ctrl+C, Ctrl+Break and the console's close as close requests (with a last
// resort for one that nothing takes), the module file name, the user's temporary path, the debugger
// and its output, the heap, and the environment in UTF-8.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/platform/os_internal.h"
#include "runtime/platform/os_process.h"
#include "runtime/platform/text_win32.h"

namespace kvn::platform {
namespace {

// Runs on a thread of the system's own. The request becomes a close request that the runtime takes at
// its next message pump; should nothing take it within a second, the process ends here instead.
BOOL WINAPI OnConsoleRequest(DWORD request) {
  const int number = request == CTRL_C_EVENT ? SIGINT : SIGTERM;
  ResetEvent(Os().requestTaken);
  Os().quitSignal.store(number);
  if (WaitForSingleObject(Os().requestTaken, 1000) != WAIT_OBJECT_0) {
    static const char kText[] = "kelvane: the signal to end was not taken within a second; ending now\n";
    std::fputs(kText, stderr);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(128 + number));
  }
  // The console's close ends the process when this returns: give the orderly end the time the
  // system allows.
  if (request == CTRL_CLOSE_EVENT || request == CTRL_LOGOFF_EVENT || request == CTRL_SHUTDOWN_EVENT) Sleep(4000);
  return TRUE;
}

}  // namespace

bool TakeQuitSignal() {
  if (Os().quitSignal.exchange(0) == 0) return false;
  if (Os().requestTaken != nullptr) SetEvent(Os().requestTaken);
  return true;
}

bool QuitSignalPending() { return Os().quitSignal.load() != 0; }

bool DisplayAvailable(const char*) { return true; }

void InstallQuitHandlers() {
  if (Os().requestTaken == nullptr) Os().requestTaken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleRequest, TRUE);
}

void TuneHeap() {
  // Freed blocks of the process heap gather in the low-fragmentation heap, which Windows uses by default.
}

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return Utf8Path(path);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::string TempFolder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) {
    // No temporary path: the system's customary one, made when missing.
    CreateDirectoryW(L"C:\\Temp", nullptr);
    return "C:/Temp/";
  }
  std::string folder = Utf8Path(std::wstring(buffer, length));
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool DebuggerAttached() { return IsDebuggerPresent() != 0; }

void DebugOutput(const char* text) { OutputDebugStringA(text); }

void ReturnFreeMemory() { HeapCompact(GetProcessHeap(), 0); }

std::string EnvironmentValue(const std::string& name) {
  const std::wstring wide = WideText(name);
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (length == 0) return {};
  std::wstring value(length, L'\0');
  const DWORD written = GetEnvironmentVariableW(wide.c_str(), value.data(), length);
  if (written == 0 || written >= length) return {};
  value.resize(written);
  return Utf8Text(value);
}

std::vector<std::string> EnvironmentEntries() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    const std::wstring text(entry);
    // Entries beginning with "=" are the system's per-drive folders, not variables.
    if (text[0] != L'=') entries.push_back(Utf8Text(text));
    entry += text.size() + 1;
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

void SetEnvironmentValue(const std::string& name, const std::string& value) {
  // Through the C library, so that its own copy (getenv) and the system's agree.
  _wputenv_s(WideText(name).c_str(), WideText(value).c_str());
}

}  // namespace kvn::platform
