// The runtime log: one line at a time, each written through a fresh open so the file survives a
// crash. The file lives in a shared folder, so it is never opened through a symbolic link.
#include "runtime/base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/platform/platform.h"

namespace kvn {
namespace {

// The file the lines go to: fixed at the first line of a process or at the reset that begins a run
// (the temporary folder may differ between runs in one process); a file of its own beside the named
// one when something else holds that name.
std::string logFile;

std::string NamedLogFile() { return platform::TempFolder() + "ErrorLog.txt"; }

const std::string& LogFile() {
  if (logFile.empty()) logFile = NamedLogFile();
  return logFile;
}

}  // namespace

const char* LogPath() { return LogFile().c_str(); }

void ResetLog() {
  const std::string named = NamedLogFile();
  logFile = named;
  struct stat status;
  if (::lstat(named.c_str(), &status) != 0) return;
  if (S_ISREG(status.st_mode)) {
    ::unlink(named.c_str());
    return;
  }
  // Whatever else holds the name in the shared folder (a directory, a link, ...) may belong to
  // someone else: it stays, and the log goes to a new file of its own beside it.
  std::string unique = named + ".XXXXXX";
  const int fd = ::mkstemp(unique.data());
  if (fd >= 0) {
    ::close(fd);
    logFile = unique;
  }
  std::fprintf(stderr, "kelvane: %s is not a regular file; the log goes to %s\n", named.c_str(),
               fd >= 0 ? unique.c_str() : "nowhere (no file could be made beside it)");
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
