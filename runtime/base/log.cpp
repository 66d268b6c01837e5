// The runtime log: one line at a time, each written through a fresh open so the file survives a
// crash. The file lives in a shared folder, so it is never opened through a symbolic link.
#include "runtime/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/base/base_state.h"
#include "runtime/platform/os_files.h"
#include "runtime/platform/os_process.h"

namespace kvn {
namespace {

std::string NamedLogFile() { return platform::TempFolder() + "ErrorLog.txt"; }

// The file the lines go to (BaseProcessState::logFile); a file of its own beside the named one when
// something else holds that name.
const std::string& LogFile() {
  std::string& logFile = BaseProcess().logFile;
  if (logFile.empty()) logFile = NamedLogFile();
  return logFile;
}

}  // namespace

const char* LogPath() { return LogFile().c_str(); }

void ResetLog() {
  const std::string named = NamedLogFile();
  std::string& logFile = BaseProcess().logFile;
  logFile = named;
  platform::PathInfo status;
  if (!platform::QueryPathNoFollow(named, &status)) return;
  if (status.isRegular) {
    platform::RemoveFileName(named);
    return;
  }
  // Whatever else holds the name in the shared folder (a directory, a link, ...) may belong to
  // someone else: it stays, and the log goes to a new file of its own beside it.
  std::string unique;
  const platform::FileHandle file = platform::CreateUniqueFile(named, &unique);
  if (file != platform::kNoFile) {
    platform::CloseFile(file);
    logFile = unique;
  }
  std::fprintf(stderr, "kelvane: %s is not a regular file; the log goes to %s\n", named.c_str(),
               file != platform::kNoFile ? unique.c_str() : "nowhere (no file could be made beside it)");
}

void WriteLog(const char* text) {
  if (text == nullptr) text = "NULL";
  const size_t size = std::strlen(text);
  for (int attempt = 0; attempt < 5; ++attempt) {
    const platform::FileHandle file = platform::OpenFile(
        LogFile(), platform::kOpenAppend | platform::kOpenCreate | platform::kOpenNoFollow | platform::kOpenPrivate);
    if (file == platform::kNoFile) continue;
    platform::WriteFile(file, text, size);
    platform::CloseFile(file);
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
