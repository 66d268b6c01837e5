// The server's log on standard output: one line per request, and the lines of start and stop.
#pragma once

#include <string>
#include <string_view>

namespace hiscore {

// Writes `text` (whole lines) to standard output in a single write, so that lines never interleave.
void WriteLog(std::string_view text);
void WriteLogLine(const std::string& line);

// The line of one answered request: UTC time with milliseconds, client address, method, path,
// status and the time from the request's first byte to its answer.
std::string RequestLogLine(const std::string& client, std::string_view method, std::string_view path, int status,
                           double milliseconds);

// The request's path for the log: bytes that could forge or garble a log line are escaped and
// a very long path is cut.
std::string LoggablePath(std::string_view path);

}  // namespace hiscore
