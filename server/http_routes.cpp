// Routes of the hiscore server on the HTTP library, and its request log.
#include "server/http_routes.h"

#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace hiscore {
namespace {

constexpr const char* kTablePath = "/123/oerynread.php";
constexpr const char* kWritePath = "/123/oerynwrite.php";
constexpr std::size_t kMaxLoggedPath = 200;
constexpr std::size_t kMaxBody = 64 * 1024;
// The library limits each header line (8 KiB) but not their number; these bound the whole.
constexpr std::size_t kMaxHeaders = 100;
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
// Requests are served one connection per worker; enough workers that every connection of a busy
// moment (and a few slow clients) is served at once rather than queued.
constexpr std::size_t kWorkers = 128;
constexpr std::size_t kKeepAliveRequests = 1000;
constexpr time_t kReadTimeoutSeconds = 5;

thread_local std::chrono::steady_clock::time_point requestStart;

bool IsKnownPath(const std::string& path) {
  return path == "/" || path == "/healthz" || path == kTablePath || path == kWritePath;
}

std::string LogTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  const std::string fraction = std::to_string(1000 + millis).substr(1);
  return std::string(text) + "." + fraction + "Z";
}

void Text(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, "text/plain; charset=utf-8");
}

std::string ErrorText(int status) {
  switch (status) {
    case 404: return "not found\n";
    case 413: return "request too large\n";
    case 414: return "request line too long\n";
    case 431: return "request headers too large\n";
    default: return status >= 500 ? "server error\n" : "bad request\n";
  }
}

}  // namespace

void WriteLogLine(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

std::string LoggablePath(const std::string& path) {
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

void InstallRoutes(httplib::Server& server, HiscoreService& service) {
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.set_keep_alive_max_count(kKeepAliveRequests);
  server.set_read_timeout(kReadTimeoutSeconds, 0);
  server.set_payload_max_length(kMaxBody);
  server.set_tcp_nodelay(true);
  // Address reuse only: the library's default also shares the port, which would let a second
  // server start on a port that is taken and split the requests between two databases.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  // Oversized header sets and every method but GET and HEAD are answered before the library
  // reads a request body.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    requestStart = std::chrono::steady_clock::now();
    std::size_t headerBytes = 0;
    for (const auto& [name, value] : req.headers) headerBytes += name.size() + value.size();
    if (req.headers.size() > kMaxHeaders || headerBytes > kMaxHeaderBytes) {
      Text(res, 431, ErrorText(431));
      return httplib::Server::HandlerResponse::Handled;
    }
    // HEAD on the write path would store a row for a request that asks for nothing but headers.
    const bool writePath = req.path == kWritePath;
    if (req.method == "GET" || (req.method == "HEAD" && !writePath)) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    if (IsKnownPath(req.path)) {
      res.set_header("Allow", writePath ? "GET" : "GET, HEAD");
      Text(res, 405, "method not allowed\n");
    } else {
      Text(res, 404, "not found\n");
    }
    return httplib::Server::HandlerResponse::Handled;
  });
  // Requests refused while their request line or headers were read never reach routing: they
  // are logged without a client address or time.
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    std::string timing = "-";
    if (requestStart != std::chrono::steady_clock::time_point()) {
      char text[32];
      std::snprintf(text, sizeof text, "%.3fms",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart).count());
      timing = text;
    }
    requestStart = {};
    WriteLogLine(LogTime() + " " + (req.remote_addr.empty() ? "-" : req.remote_addr) + " " +
                 LoggablePath(req.method.empty() ? "-" : req.method) + " " +
                 LoggablePath(req.path.empty() ? "-" : req.path) + " " + std::to_string(res.status) + " " + timing);
  });

  server.Get("/", [&service](const httplib::Request&, httplib::Response& res) {
    res.set_content(*service.Page(), "text/html; charset=utf-8");
  });
  server.Get("/healthz", [](const httplib::Request&, httplib::Response& res) { Text(res, 200, "ok\n"); });
  server.Get(kTablePath, [&service](const httplib::Request&, httplib::Response& res) {
    res.set_content(*service.OnlineTable(), "text/plain; charset=us-ascii");
  });
  server.Get(kWritePath, [&service](const httplib::Request& req, httplib::Response& res) {
    // The raw query: the library's parsed parameters fold repeated ones together.
    const std::size_t question = req.target.find('?');
    const std::string_view query =
        question == std::string::npos ? std::string_view() : std::string_view(req.target).substr(question + 1);
    const Reply reply = service.Write(query, req.remote_addr, std::chrono::steady_clock::now());
    if (reply.status == 429) res.set_header("Retry-After", std::to_string(service.RetryAfterSeconds()));
    Text(res, reply.status, reply.body);
  });

  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) Text(res, res.status, ErrorText(res.status));
  });
}

}  // namespace hiscore
