// The inside of the HTTP server, shared by its three parts: the event loop (http_server.cpp), the
// connection's reading, framing and answering (http_connection.cpp) and the admission of new
// connections within the caps (admission.cpp). Nothing outside them includes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/http_request.h"
#include "server/http_server.h"

namespace hiscore {

// A connection's id carries its loop's index in the low bits; the ids below the first one name
// the listener, the signals and the wake-up in each loop's epoll set.
inline constexpr int kLoopBits = 3;
inline constexpr int kMaxLoops = 1 << kLoopBits;
inline constexpr std::uint64_t kListenerId = 1;
inline constexpr std::uint64_t kSignalId = 2;
inline constexpr std::uint64_t kWakeId = 3;
using Clock = std::chrono::steady_clock;

struct Connection {
  enum class Phase {
    Idle,       // between requests
    Head,       // a request's head arriving
    Body,       // its declared body being read and dropped
    Waiting,    // for the handler's answer
    Closing,    // the last answer being sent
    Lingering,  // sent; the client's remaining bytes dropped until it closes
  };
  std::uint64_t id = 0;
  int fd = -1;
  std::string client;
  Phase phase = Phase::Idle;
  std::string in;
  HeadReader reader;
  RequestHead head;
  std::size_t bodyLeft = 0;
  std::string out;
  std::size_t outSent = 0;
  std::size_t lingered = 0;
  Clock::time_point started;
  Clock::time_point deadline;
  Clock::time_point born;
  unsigned served = 0;
  bool peerClosed = false;
  bool closed = false;
  bool trusted = false;          // the peer is a trusted proxy
  std::string requestClient;     // who the current request is from (the log, the handler)
  std::uint64_t waitingFor = 0;  // the request id whose answer the connection waits for
  std::uint32_t watched = 0;
  bool idle = false;  // told to the connection places as idle, since idleSince
  Clock::time_point idleSince;
  Clock::time_point quietSince;  // when it was accepted or last answered: idle from then on

  std::size_t Unsent() const { return out.size() - outSent; }
};

class HttpServer::Loop {
 public:
  Loop(HttpServer& server, int index);
  ~Loop();

  // Serves until the server stops; `signals` is a signalfd for the first loop, else -1.
  bool Run(int signals);
  void Post(std::uint64_t id, HttpResponse response);
  void Wake();
  // Asks the loop to close its connection `id`, claimed to make room. From another loop's thread.
  void RequestEviction(std::uint64_t id);

 private:
  void Accept(Clock::time_point now);
  void WatchListener(bool watch);
  void Read(Connection& c, Clock::time_point now);
  void Process(Connection& c, Clock::time_point now);
  void Respond(Connection& c, const HttpResponse& response, bool refusal, Clock::time_point now);
  void Refuse(Connection& c, int status, Clock::time_point now);
  void Flush(Connection& c, Clock::time_point now);
  void Watch(Connection& c);
  void Close(Connection& c);
  void Sweep(Clock::time_point now);
  void TakeAnswers(Clock::time_point now);
  void BeginShutdown(Clock::time_point now);
  void Abandon(Connection& c);
  void TrackIdle(Connection& c, Clock::time_point now);
  void Evict(std::uint64_t id);

  HttpServer& server_;
  const int index_;
  int epoll_ = -1;
  int wake_ = -1;
  std::uint64_t nextSequence_ = 1;
  std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
  std::vector<std::uint64_t> closed_;  // closed this turn, freed at its end
  bool listenerWatched_ = false;
  Clock::time_point listenerPausedUntil_;
  bool stopping_ = false;
  Clock::time_point stopAnswerBy_ = Clock::time_point::max();
  std::string log_;  // the lines of one turn, written together
  std::vector<char> scratch_;
  std::mutex answersMutex_;
  std::vector<std::pair<std::uint64_t, HttpResponse>> answers_;
  std::vector<std::uint64_t> evictions_;  // under answersMutex_
  std::uint64_t nextRequest_ = 1;
  std::size_t peakSinceTrim_ = 0;
  std::unordered_map<std::uint64_t, std::uint64_t> waiting_;  // request id -> connection id
};

}  // namespace hiscore
