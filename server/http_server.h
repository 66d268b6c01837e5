// The event-driven HTTP/1.x server: one thread, one epoll set, each connection a small state
// machine with bounded buffers and its own deadline. Requests are answered in the order they
// came, at once or later (from any thread) when the handler has to wait for something.
#pragma once

#include <signal.h>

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

  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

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
  struct Connection;
  using Clock = std::chrono::steady_clock;

  void Accept(Clock::time_point now);
  void Read(Connection& c, Clock::time_point now);
  void Process(Connection& c, Clock::time_point now);
  void Dispatch(Connection& c, Clock::time_point now);
  void Respond(Connection& c, const HttpResponse& response, bool refusal, Clock::time_point now);
  void Refuse(Connection& c, int status, Clock::time_point now);
  void Flush(Connection& c, Clock::time_point now);
  void Watch(Connection& c);
  void Close(Connection& c);
  void Sweep(Clock::time_point now);
  void TakeAnswers(Clock::time_point now);
  void BeginShutdown(Clock::time_point now);

  Handler handler_;
  int listener_ = -1;
  int epoll_ = -1;
  int wake_ = -1;
  std::uint64_t nextId_ = 16;  // below: the listener, the signals and the wake-up
  std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
  std::vector<std::uint64_t> closed_;  // closed this turn, freed at its end
  std::unordered_map<std::string, std::size_t> perAddress_;
  std::size_t maxConnections_ = kMaxConnections;
  Clock::time_point listenerPausedUntil_;
  bool listenerWatched_ = false;
  bool stopping_ = false;
  std::string log_;  // the lines of one turn of the loop, written together
  std::vector<char> scratch_;

  std::mutex answersMutex_;
  std::vector<std::pair<std::uint64_t, HttpResponse>> answers_;
};

}  // namespace hiscore
