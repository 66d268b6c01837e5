// The request log of the hiscore server.
#include "server/request_log.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace hiscore {
namespace {

// Copying stops once the output reaches this size. Because an escape adds four characters at a
// time, the text can pass it by up to three before "..." is added.
constexpr std::size_t kMaxLoggedPath = 200;

// UTC time to the second, then the system clock's milliseconds as three digits and "Z".
std::string LogTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis));
  return text;
}

}  // namespace

// Writes straight to descriptor 1, bypassing stdio buffers, and continues after partial writes. On
// an error or a zero-byte write, the rest of the text is dropped silently.
void WriteLog(std::string_view text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

void WriteLogLine(const std::string& line) { WriteLog(line + "\n"); }

// An empty method or path is logged as "-" so that every line keeps the same fields.
std::string RequestLogLine(const std::string& client, std::string_view method, std::string_view path, int status,
                           double milliseconds) {
  char timing[32];
  std::snprintf(timing, sizeof timing, " %d %.3fms\n", status, milliseconds);
  return LogTime() + " " + client + " " + LoggablePath(method.empty() ? "-" : method) + " " +
         LoggablePath(path.empty() ? "-" : path) + timing;
}

// Spaces, control bytes, bytes from 0x7f up, and backslashes become \xNN (a space becomes \x20).
// Fields stay space-separated, and a literal "\x" cannot be mistaken for an escape.
std::string LoggablePath(std::string_view path) {
  std::string safe;
  for (std::size_t i = 0; i < path.size() && safe.size() < kMaxLoggedPath; ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (byte <= ' ' || byte >= 0x7f || byte == '\\') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      safe += escaped;
    } else {
      safe += static_cast<char>(byte);
    }
  }
  if (safe.size() >= kMaxLoggedPath) safe += "...";
  return safe;
}

}  // namespace hiscore
