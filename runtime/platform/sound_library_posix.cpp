// The sound library's own messages on Linux: ALSA, which SDL loads by name, writes its errors to
// standard error unless a handler takes them. The process has one copy of the library, so the
// handler set here is the one SDL's use of it meets; the messages go to the audio output's store.
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/platform/os_internal.h"

namespace kvn::platform {
namespace {

using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void KeepAlsaMessage(const char* /*file*/, int /*line*/, const char* function, int error, const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  std::string message = std::string("ALSA ") + (function != nullptr ? function : "?") + ": " + text;
  if (error < 0) message += std::string(" (") + std::strerror(-error) + ")";
  KeepSoundLibraryMessage(message);
}

}  // namespace

// Once a process: the library stays loaded (and with it the handler) for the process's life.
void CatchSoundLibraryMessages() {
  if (Os().soundLibraryCaught) return;
  Os().soundLibraryCaught = true;
  void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return;
  if (auto setHandler = reinterpret_cast<AlsaSetErrorHandler>(::dlsym(library, "snd_lib_error_set_handler")))
    setHandler(KeepAlsaMessage);
}

}  // namespace kvn::platform
