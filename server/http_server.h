// The event-driven HTTP/1.x server: a small fixed pool of event loops (one per core), each with its
// own epoll set, each connection a small state machine with bounded buffers and its own deadline.
// Requests are answered in the order they came, at once or later (from any thread) when the
// handler has to wait for something.
#pragma once

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hiscore {

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // sent before the standard ones
};

struct HttpRequest {
  std::uint64_t id;  // names the request to Answer
  std::string_view method;
  std::string_view target;
  const std::string& client;  // the peer's address
};

// A connection beyond the caps is closed as soon as it is accepted.
inline constexpr std::size_t kMaxConnections = 4096;
inline constexpr std::size_t kMaxConnectionsPerAddress = 256;
inline constexpr auto kHeadDeadline = std::chrono::seconds(10);  // from a request's first byte
inline constexpr auto kIdleTimeout = std::chrono::seconds(5);    // a kept-alive connection between requests
inline constexpr unsigned kRequestsPerConnection = 1000;
inline constexpr auto kShutdownGrace = std::chrono::seconds(5);

class HttpServer {
 public:
  // The answer to a request, or nullopt when the handler answers it later through Answer.
  using Handler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

  // `loops` event loops share the listener, each on a thread of its own (the first on Run's).
  explicit HttpServer(int loops = DefaultLoops());
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // One loop per core, at most four.
  static int DefaultLoops();

  // Called on the loops' threads, several at once.
  void SetHandler(Handler handler) { handler_ = std::move(handler); }

  // Binds `host`:`port` (0: any free port); the port, or -1 when it cannot listen there.
  int Listen(const std::string& host, int port);

  // Serves until one of `stopSignals` (blocked in every thread) arrives, then stops accepting and
  // finishes the requests under way within the shutdown grace. False when connections were still
  // open at its end and were abandoned.
  bool Run(const sigset_t& stopSignals);

  // Answers request `id` that the handler left unanswered; from any thread.
  void Answer(std::uint64_t id, HttpResponse response);

 private:
  class Loop;

  // The caps hold across the loops: a loop asks before it keeps a connection it accepted, and
  // gives the place back when it closes one.
  bool Admit(const std::string& client);
  void Release(const std::string& client);
  // Writes whole lines of the log; the loops' lines never interleave.
  void Log(std::string_view lines);

  Handler handler_;
  int listener_ = -1;
  std::size_t maxConnections_ = kMaxConnections;
  std::mutex capsMutex_;
  std::size_t open_ = 0;
  std::unordered_map<std::string, std::size_t> perAddress_;
  std::mutex logMutex_;
  std::atomic<bool> stopping_{false};
  std::vector<std::unique_ptr<Loop>> loops_;
};

}  // namespace hiscore
