// The event-driven HTTP/1.x server: a small fixed pool of event loops (one per core), each with its
// own epoll set, each connection a small state machine with bounded buffers and its own deadline.
// Requests are answered in the order they came, at once or later (from any thread) when the
// handler has to wait for something, but never later than the answer deadline. Connection places
// are shared fairly by address (see ConnectionPlaces).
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
#include <utility>
#include <vector>

#include "server/admission.h"

namespace hiscore {

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // sent before the standard ones
};

struct HttpRequest {
  std::uint64_t id;  // names the request to Answer; never used again for another request
  std::string_view method;
  std::string_view target;
  const std::string& client;  // the peer's address, or the client's a trusted proxy names
};

// A connection beyond the per-address cap is closed as soon as it is accepted; one beyond the cap
// in all takes the place of a connection of the address holding the most, or is closed.
inline constexpr std::size_t kMaxConnections = 4096;
inline constexpr std::size_t kMaxConnectionsPerAddress = 256;
inline constexpr auto kHeadDeadline = std::chrono::seconds(10);  // from a request's first byte
inline constexpr auto kIdleTimeout = std::chrono::seconds(5);    // a kept-alive connection between requests
inline constexpr unsigned kRequestsPerConnection = 1000;
// From the stop signal to the process's end: the loops finish within the first part, answering
// the requests still waiting 503, and the rest is left for closing the database.
inline constexpr auto kShutdownGrace = std::chrono::seconds(5);
inline constexpr auto kShutdownAnswerBy = std::chrono::milliseconds(3500);
inline constexpr auto kShutdownLoopsEnd = std::chrono::milliseconds(4000);
// Answers not yet sent on one connection beyond which it is not read from: pipelined requests
// wait in the client's socket, not in the server's memory. Answers are sent as they are made, so
// they are held back only once the socket's own buffer is full: then the client is not reading.
inline constexpr std::size_t kUnsentBound = 1024;

struct ServerLimits {
  std::size_t maxConnections = kMaxConnections;
  std::size_t maxConnectionsPerAddress = kMaxConnectionsPerAddress;
  // A kept-alive connection older than this is closed after its current answer.
  std::chrono::steady_clock::duration connectionLifetime = std::chrono::seconds(60);
  // How long a handler may take to answer a request later; then `lateAnswer` is sent.
  std::chrono::steady_clock::duration answerDeadline = std::chrono::seconds(5);
  // Peers whose X-Forwarded-For names the client, canonical address texts.
  std::vector<std::string> trustedProxies;
};

// The client a request from `peer` stands for: `peer` itself unless it is one of the trusted
// proxies, else the last entry of the X-Forwarded-For list `forwardedFor` that is not a trusted
// proxy (the first entry when all are), in canonical form like `peer` (CanonicalAddress). An entry
// that is no address ends the search at the proxy.
std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies);

class HttpServer {
 public:
  // The answer to a request, or nullopt when the handler answers it later through Answer.
  using Handler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;

  // Told when the server gives up waiting for the answer to request `id` (its deadline passed or
  // its client left): whatever the handler still does for it is for nobody. On a loop's thread.
  using Abandoned = std::function<void(std::uint64_t id)>;

  // `loops` event loops share the listener, each on a thread of its own (the first on Run's).
  explicit HttpServer(ServerLimits limits = {}, int loops = DefaultLoops());
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // One loop per core, at most four.
  static int DefaultLoops();

  // Called on the loops' threads, several at once.
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // What a request whose answer did not come in time is answered, and who is told.
  void SetLateAnswer(HttpResponse response, Abandoned abandoned) {
    lateAnswer_ = std::move(response);
    abandoned_ = std::move(abandoned);
  }

  // Binds `host`:`port` (0: any free port); the port, or -1 when it cannot listen there.
  int Listen(const std::string& host, int port);

  // Serves until one of `stopSignals` (blocked in every thread) arrives, then stops accepting and
  // finishes the requests under way within the shutdown grace. False when connections were still
  // open at its end and were abandoned.
  bool Run(const sigset_t& stopSignals);

  // Answers request `id` that the handler left unanswered; from any thread. An answer to a
  // request given up on is dropped.
  void Answer(std::uint64_t id, HttpResponse response);

 private:
  class Loop;

  bool Trusted(const std::string& peer) const;
  // Says once, for the first peer that sends X-Forwarded-For without being trusted, that the
  // header is ignored: a proxy left out of --trusted-proxy counts as one client.
  void WarnUntrustedForwarder(const std::string& peer);
  // Writes whole lines of the log; the loops' lines never interleave.
  void Log(std::string_view lines);

  Handler handler_;
  HttpResponse lateAnswer_;
  Abandoned abandoned_;
  const ServerLimits limits_;
  int listener_ = -1;
  std::size_t maxConnections_ = kMaxConnections;
  // The caps hold across the loops: a loop asks before it keeps a connection it accepted, and
  // gives the place back when it closes one.
  std::unique_ptr<ConnectionPlaces> places_;
  std::mutex logMutex_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> untrustedForwarderSeen_{false};
  std::vector<std::unique_ptr<Loop>> loops_;
};

}  // namespace hiscore
