// The operating-system pieces that the platform layer's portable files build on, implemented once per
// system (process_posix.cpp beside process_win32.cpp, clock_posix.cpp beside clock_win32.cpp).
// Nothing outside runtime/platform/ includes this.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kvn::platform {

// The operating-system services' part of the platform layer's process-lifetime state (a member of
// PlatformState, platform_state.h).
struct OsState {
  std::string commandLine;
  // A request to end (a signal's number, or the console's request as one) not taken yet, and the
  // last one that came; lock-free, so that a signal handler may set them.
  std::atomic<int> quitSignal{0};
  std::atomic<int> lastQuitSignal{0};
  void* requestTaken = nullptr;  // Windows: the event set when the runtime takes the request
  std::mutex socketLibraryLock;  // Windows: the socket library's start
  bool socketLibraryStarted = false;
  bool soundLibraryCaught = false;              // CatchSoundLibraryMessages has run
  std::vector<std::string> pendingScreenshots;  // for the frame being presented
  bool (*screenshotWriter)(const std::string&, int, int, const uint8_t*) = nullptr;  // SetScreenshotWriter's
};
OsState& Os();

// ---- Process ---------------------------------------------------------------------------------------

// Whether a window can be shown here; when not, prints one line naming KVN_HEADLESS on standard error.
bool DisplayAvailable(const char* program);
// Makes the system's requests to end (SIGINT and SIGTERM; Ctrl+C, Ctrl+Break and the console's close
// on Windows) close requests that TakeQuitSignal hands over. A request that nothing takes within a
// second ends the process with status 128 + the signal's number.
void InstallQuitHandlers();
// True once after a request to end arrived; whether one waits.
bool TakeQuitSignal();
bool QuitSignalPending();
// Tunes the heap for the runtime's large blocks, where the system's allocator allows it.
void TuneHeap();

// ---- Sound library --------------------------------------------------------------------------------

// Routes what the system's sound library would print on standard error into KeepSoundLibraryMessage
// (sound_library_posix.cpp, sound_library_win32.cpp); once a process.
void CatchSoundLibraryMessages();
// Keeps one message of the sound library for TakeSoundLibraryMessages (audio_device.cpp).
void KeepSoundLibraryMessage(const std::string& message);

// ---- OpenGL library --------------------------------------------------------------------------------

// Whether the system's OpenGL library has a function of this name (gl_library_posix.cpp,
// gl_library_win32.cpp).
bool GLLibraryExports(const char* name);

// ---- Clock -----------------------------------------------------------------------------------------

// Microseconds of a monotonic clock.
int64_t MonotonicMicros();
// Gives the rest of the time slice to other threads.
void YieldThread();
// Suspends the thread for ms milliseconds (ms > 0), and until the monotonic clock reaches the value.
void SleepRealMs(int ms);
void SleepRealUntil(int64_t monotonicMicros);

}  // namespace kvn::platform
