// The HTTP face of the hiscore server: routes, method and size limits, and one log line per
// request on standard output.
#pragma once

#include <string>

#include "server/hiscore_service.h"

namespace httplib {
class Server;
}

namespace hiscore {

// Sets up `server` to answer from `service`.
void InstallRoutes(httplib::Server& server, HiscoreService& service);

// Writes one line to standard output in a single write, so that lines of concurrent requests
// never interleave.
void WriteLogLine(const std::string& line);

// The request's path for the log: bytes that could forge or garble a log line are escaped and
// a very long path is cut.
std::string LoggablePath(const std::string& path);

}  // namespace hiscore
