// The runtime log: one line at a time, each written through a fresh open so the file survives a
// crash. The file lives in a shared folder, so it is never opened through a symbolic link.
#include "runtime/base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/platform/platform.h"

namespace kvn {
namespace {

const std::string& LogFile() {
  static const std::string path = platform::TempFolder() + "ErrorLog.txt";
  return path;
}

}  // namespace

const char* LogPath() { return LogFile().c_str(); }

void ResetLog() {
  std::error_code error;
  std::filesystem::remove_all(LogFile(), error);
}

void WriteLog(const char* text) {
  if (text == nullptr) text = "NULL";
  const size_t size = std::strlen(text);
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = ::open(LogFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    size_t written = 0;
    while (written < size) {
      const ssize_t n = ::write(fd, text + written, size - written);
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    ::close(fd);
    return;
  }
}

void WriteLogF(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buffer) {
    WriteLog(buffer);
    return;
  }
  std::string text(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  WriteLog(text.c_str());
}

}  // namespace kvn
