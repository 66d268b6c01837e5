// The HTTP server's event loops: accepting within the caps (a connection of the address holding
// the most places making room when all are taken), reading heads and small bodies within their
// limits, pipelined requests answered in order, deadlines on every wait, and a stop bounded in
// time. Each loop owns its connections outright; the loops share only the listener, the
// connection places and the log.
#include "server/http_server.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "server/http_request.h"
#include "server/request_log.h"
#include "server/server_options.h"

namespace hiscore {
namespace {

// A connection's id carries its loop's index in the low bits; the ids below the first one name
// the listener, the signals and the wake-up in each loop's epoll set.
constexpr int kLoopBits = 3;
constexpr int kMaxLoops = 1 << kLoopBits;
constexpr std::uint64_t kListenerId = 1;
constexpr std::uint64_t kSignalId = 2;
constexpr std::uint64_t kWakeId = 3;
// What one connection may hold of its input: a whole head and body. Nothing more is read from
// its socket until its answers have been taken. Each read takes at most a slice, so that a
// connection whose answers are held up holds at most a slice of further requests, and a turn of
// the loop serves each ready connection a slice's worth of pipelined requests, not more.
constexpr std::size_t kInputCap = kMaxRequestLine + kMaxHeaderBytes + kMaxBody;
constexpr std::size_t kReadSlice = 1024;
constexpr std::size_t kReadChunk = 64 * 1024;
// Connections admitted over the cap in all while their loops close the ones claimed to make room:
// a sixteenth of the cap, within these bounds. Under a crowd that reopens every connection at once
// the claims come faster than a busy loop closes them.
constexpr std::size_t kMinEvictionSlack = 8;
constexpr std::size_t kMaxEvictionSlack = 256;
constexpr auto kSendDeadline = std::chrono::seconds(10);
// After a refusal what the client still sends is read and dropped for a moment: closing with
// unread bytes resets the connection, which can destroy the answer before the client reads it.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 1024 * 1024;
constexpr auto kSweepInterval = std::chrono::milliseconds(250);
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
constexpr int kAcceptsPerTurn = 256;
// Once a loop holds half the connections it held at its peak, and that peak was a crowd, the
// memory they held is handed back to the system: the allocator keeps freed memory for the process
// otherwise, and a flood that has gone would leave the server large.
constexpr std::size_t kCrowd = 512;
// The log lines of a turn are written together, or sooner once they fill this much: a turn among
// pipelining clients answers thousands of requests.
constexpr std::size_t kLogBatch = 16 * 1024;
constexpr rlim_t kReservedFiles = 32;

const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Internal Server Error";
  }
}

std::string RefusalText(int status) {
  switch (status) {
    case 408: return "request not received in time\n";
    case 411: return "a request body needs a Content-Length\n";
    case 413: return "request too large\n";
    case 414: return "request line too long\n";
    case 431: return "request headers too large\n";
    default: return "bad request\n";
  }
}

const std::string& KeepAliveHeader() {
  static const std::string header = "Keep-Alive: timeout=" + std::to_string(kIdleTimeout.count()) +
                                    ", max=" + std::to_string(kRequestsPerConnection) + "\r\n";
  return header;
}

std::string AddressText(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return CanonicalAddress(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr);
  }
  return CanonicalAddress(address.ss_family, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
}

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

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

}  // namespace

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

std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
  const auto trusted = [&](const std::string& address) {
    return std::find(trustedProxies.begin(), trustedProxies.end(), address) != trustedProxies.end();
  };
  if (!trusted(peer)) return peer;
  std::string client = peer;
  while (!forwardedFor.empty()) {
    const std::size_t comma = forwardedFor.rfind(',');
    std::string_view entry = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
    forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) entry.remove_prefix(1);
    while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.remove_suffix(1);
    const std::optional<std::string> address = CanonicalAddress(std::string(entry));
    if (!address) return peer;
    client = *address;
    if (!trusted(client)) return client;
  }
  return client;
}

void HttpServer::WarnUntrustedForwarder(const std::string& peer) {
  if (untrustedForwarderSeen_.exchange(true)) return;
  std::fprintf(stderr,
               "zorvik-hiscore: X-Forwarded-For from %s is ignored, as that address is no trusted proxy: start the "
               "server with --trusted-proxy %s if it is your reverse proxy (said once)\n",
               peer.c_str(), peer.c_str());
}

HttpServer::HttpServer(ServerLimits limits, int loops) : limits_(std::move(limits)) {
  // Every connection is a file: take all the process may have, and leave some for the database.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur != RLIM_INFINITY) {
      const rlim_t usable = files.rlim_cur > kReservedFiles * 2 ? files.rlim_cur - kReservedFiles : files.rlim_cur / 2;
      const rlim_t slack = std::max<rlim_t>(usable / 16, kMinEvictionSlack);
      maxConnections_ = std::min<std::size_t>(limits_.maxConnections, usable > slack * 2 ? usable - slack : usable / 2);
    }
  } else {
    maxConnections_ = limits_.maxConnections;
  }
  maxConnections_ = std::max<std::size_t>(maxConnections_, 1);
  places_ = std::make_unique<ConnectionPlaces>(maxConnections_, limits_.maxConnectionsPerAddress,
                                               std::clamp(maxConnections_ / 16, kMinEvictionSlack, kMaxEvictionSlack));
  for (int i = 0; i < std::clamp(loops, 1, kMaxLoops); ++i) loops_.push_back(std::make_unique<Loop>(*this, i));
}

HttpServer::~HttpServer() {
  loops_.clear();
  if (listener_ >= 0) close(listener_);
}

int HttpServer::DefaultLoops() { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4); }

int HttpServer::Listen(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  for (addrinfo* candidate = found; candidate && listener_ < 0; candidate = candidate->ai_next) {
    const int fd =
        socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, candidate->ai_protocol);
    if (fd < 0) continue;
    // Address reuse only: sharing the port as well would let a second server start on a port that
    // is taken and split the requests between two databases.
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(fd, candidate->ai_addr, candidate->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0) {
      listener_ = fd;
    } else {
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (listener_ < 0) return -1;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
}

bool HttpServer::Run(const sigset_t& stopSignals) {
  const int signals = signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
  std::vector<char> finished(loops_.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < loops_.size(); ++i) {
    threads.emplace_back([this, i, &finished] { finished[i] = loops_[i]->Run(-1); });
  }
  finished[0] = loops_[0]->Run(signals);
  for (std::thread& thread : threads) thread.join();
  close(signals);
  return std::all_of(finished.begin(), finished.end(), [](char done) { return done != 0; });
}

void HttpServer::Answer(std::uint64_t id, HttpResponse response) {
  loops_[id & (kMaxLoops - 1)]->Post(id, std::move(response));
}

bool HttpServer::Trusted(const std::string& peer) const {
  return std::find(limits_.trustedProxies.begin(), limits_.trustedProxies.end(), peer) != limits_.trustedProxies.end();
}

void HttpServer::Log(std::string_view lines) {
  std::lock_guard lock(logMutex_);
  WriteLog(lines);
}

HttpServer::Loop::Loop(HttpServer& server, int index) : server_(server), index_(index), scratch_(kReadChunk) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kWakeId;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
}

HttpServer::Loop::~Loop() {
  for (auto& [id, connection] : connections_) {
    if (!connection->closed) close(connection->fd);
  }
  close(wake_);
  close(epoll_);
}

void HttpServer::Loop::WatchListener(bool watch) {
  if (watch == listenerWatched_) return;
  // Exclusive: a new connection wakes one loop, not all of them.
  epoll_event event{};
  event.events = EPOLLIN | EPOLLEXCLUSIVE;
  event.data.u64 = kListenerId;
  epoll_ctl(epoll_, watch ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, server_.listener_, &event);
  listenerWatched_ = watch;
}

bool HttpServer::Loop::Run(int signals) {
  if (signals >= 0) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kSignalId;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, signals, &event);
  }
  WatchListener(true);

  constexpr int kEventsPerTurn = 256;
  epoll_event events[kEventsPerTurn];
  Clock::time_point lastSweep = Clock::now();
  Clock::time_point stopDeadline = Clock::time_point::max();
  for (;;) {
    const int ready = epoll_wait(epoll_, events, kEventsPerTurn, static_cast<int>(kSweepInterval.count()));
    const Clock::time_point now = Clock::now();
    // New connections first, at every turn: the listener's own event comes behind every busy
    // connection's, and a newcomer would wait for all of them to be served.
    if (listenerWatched_ && !stopping_) Accept(now);
    for (int i = 0; i < ready; ++i) {
      const std::uint64_t id = events[i].data.u64;
      if (id == kListenerId) {
        continue;
      } else if (id == kSignalId) {
        signalfd_siginfo info;
        while (read(signals, &info, sizeof info) > 0) {
        }
        // The listener stops taking connections (those waiting in its queue are refused), and
        // every loop is told.
        if (!server_.stopping_.exchange(true)) {
          shutdown(server_.listener_, SHUT_RDWR);
          for (const auto& loop : server_.loops_) loop->Wake();
        }
      } else if (id == kWakeId) {
        std::uint64_t count = 0;
        while (read(wake_, &count, sizeof count) > 0) {
        }
        std::vector<std::uint64_t> evictions;
        {
          std::lock_guard lock(answersMutex_);
          evictions.swap(evictions_);
        }
        for (const std::uint64_t victim : evictions) Evict(victim);
        TakeAnswers(now);
      } else {
        const auto found = connections_.find(id);
        if (found == connections_.end() || found->second->closed) continue;
        Connection& c = *found->second;
        const std::uint32_t what = events[i].events;
        // A client that leaves while its answer is awaited is let go at once.
        if (c.phase == Connection::Phase::Waiting && (what & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
          Abandon(c);
          Close(c);
          continue;
        }
        if ((what & (EPOLLHUP | EPOLLERR)) && !(c.watched & EPOLLIN)) {
          Close(c);
          continue;
        }
        if (what & (EPOLLIN | EPOLLHUP | EPOLLERR)) Read(c, now);
        if (!c.closed && (what & EPOLLOUT)) {
          Flush(c, now);
          Process(c, now);
        }
        if (!c.closed) Watch(c);
      }
    }
    if (!stopping_ && server_.stopping_) {
      BeginShutdown(now);
      stopDeadline = now + kShutdownLoopsEnd;
    }
    if (now - lastSweep >= kSweepInterval) {
      Sweep(now);
      lastSweep = now;
    }
    for (const std::uint64_t id : closed_) connections_.erase(id);
    closed_.clear();
    if (!log_.empty()) {
      server_.Log(log_);
      log_.clear();
    }
    if (!stopping_) continue;
    // What is still lingering has had its answer; the process's end closes it.
    const bool finished = std::all_of(connections_.begin(), connections_.end(), [](const auto& entry) {
      return entry.second->phase == Connection::Phase::Lingering;
    });
    if (finished || now >= stopDeadline) return finished;
  }
}

void HttpServer::Loop::Post(std::uint64_t id, HttpResponse response) {
  {
    std::lock_guard lock(answersMutex_);
    answers_.emplace_back(id, std::move(response));
  }
  Wake();
}

void HttpServer::Loop::RequestEviction(std::uint64_t id) {
  {
    std::lock_guard lock(answersMutex_);
    evictions_.push_back(id);
  }
  Wake();
}

void HttpServer::Loop::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

void HttpServer::Loop::TakeAnswers(Clock::time_point now) {
  std::vector<std::pair<std::uint64_t, HttpResponse>> taken;
  {
    std::lock_guard lock(answersMutex_);
    taken.swap(answers_);
  }
  for (const auto& [id, response] : taken) {
    const auto request = waiting_.find(id);
    if (request == waiting_.end()) continue;  // given up on
    const auto found = connections_.find(request->second);
    waiting_.erase(request);
    if (found == connections_.end() || found->second->closed) continue;
    Connection& c = *found->second;
    if (c.phase != Connection::Phase::Waiting || c.waitingFor != id) continue;
    c.waitingFor = 0;
    Respond(c, response, false, now);
    Process(c, now);
    if (!c.closed) Watch(c);
  }
}

void HttpServer::Loop::Accept(Clock::time_point now) {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int fd =
        accept4(server_.listener_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return;
      // Out of files or memory, or the listener shut: the waiting connections stay queued in the
      // kernel for a moment rather than waking this loop without end.
      WatchListener(false);
      listenerPausedUntil_ = now + kAcceptPause;
      return;
    }
    std::string client = AddressText(address);
    const bool trusted = server_.Trusted(client);
    // Its own reading of the clock, not the turn's: the loops take connections in together, and
    // the one taken first should count as idle longest.
    const Clock::time_point accepted = Clock::now();
    const std::uint64_t id = nextSequence_++ << kLoopBits | static_cast<std::uint64_t>(index_);
    const ConnectionPlaces::Admission admission = server_.places_->Admit(id, client, trusted, accepted);
    if (admission.victim != 0) {
      Loop& owner = *server_.loops_[admission.victim & (kMaxLoops - 1)];
      if (&owner == this) {
        Evict(admission.victim);
      } else {
        owner.RequestEviction(admission.victim);
      }
    }
    if (!admission.admitted) {
      close(fd);
      continue;
    }
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto connection = std::make_unique<Connection>();
    connection->id = id;
    connection->fd = fd;
    connection->client = std::move(client);
    connection->requestClient = connection->client;
    connection->trusted = trusted;
    connection->born = accepted;
    connection->quietSince = accepted;
    connection->deadline = accepted + kIdleTimeout;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = connection->id;
    connection->watched = EPOLLIN;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    Connection& c = *connection;
    connections_.emplace(connection->id, std::move(connection));
    peakSinceTrim_ = std::max(peakSinceTrim_, connections_.size());
    TrackIdle(c, accepted);
    // Its request often came with it.
    Read(c, now);
    if (!c.closed) Watch(c);
  }
}

void HttpServer::Loop::Evict(std::uint64_t id) {
  // Whatever it is doing: the place is promised to a connection already taken in.
  const auto found = connections_.find(id);
  if (found != connections_.end()) Close(*found->second);
}

void HttpServer::Loop::TrackIdle(Connection& c, Clock::time_point now) {
  // Idle: between requests, waiting for the next one's first byte or for the client to take the
  // answers it has not read (its further requests, already here, wait for that), or done with its
  // requests and waiting for the client to read or close. An address making room gives up an idle
  // connection before one in the middle of a request.
  using Phase = Connection::Phase;
  const bool idle = !stopping_ && (c.phase == Phase::Idle || c.phase == Phase::Closing || c.phase == Phase::Lingering);
  if (c.closed || idle == c.idle) return;
  // From its last answer (or its accepting), which its client may have seen before this loop got
  // here: a connection another loop took in since then is younger.
  if (idle) c.idleSince = std::min(now, c.quietSince);
  server_.places_->SetIdle(c.id, idle, c.idleSince);
  c.idle = idle;
}

void HttpServer::Loop::Abandon(Connection& c) {
  if (c.waitingFor == 0) return;
  waiting_.erase(c.waitingFor);
  if (server_.abandoned_) server_.abandoned_(c.waitingFor);
  c.waitingFor = 0;
}

void HttpServer::Loop::Read(Connection& c, Clock::time_point now) {
  if (c.phase == Connection::Phase::Lingering) {
    const ssize_t n = recv(c.fd, scratch_.data(), scratch_.size(), 0);
    if (n < 0 && WouldBlock()) return;
    if (n > 0) c.lingered += static_cast<std::size_t>(n);
    if (n <= 0 || c.lingered > kLingerBytes) Close(c);
    return;
  }
  const std::size_t room = std::min(kInputCap - std::min(kInputCap, c.in.size()), kReadSlice);
  if (room == 0) return;
  const ssize_t n = recv(c.fd, scratch_.data(), room, 0);
  if (n < 0) {
    if (!WouldBlock()) Close(c);
    return;
  }
  if (n == 0) {
    c.peerClosed = true;
  } else {
    // Room for a slice and what was left of the last one, so that the buffer does not double.
    if (c.in.size() + static_cast<std::size_t>(n) > c.in.capacity()) {
      c.in.reserve(std::max(c.in.size() + static_cast<std::size_t>(n), kReadSlice + 512));
    }
    c.in.append(scratch_.data(), static_cast<std::size_t>(n));
  }
  Process(c, now);
  if (c.closed || !c.peerClosed) return;
  // The client sent all it will: what is still incomplete is dropped, what is answered is sent.
  if (c.phase == Connection::Phase::Idle || c.phase == Connection::Phase::Head || c.phase == Connection::Phase::Body) {
    if (c.Unsent() == 0) {
      Close(c);
    } else {
      c.phase = Connection::Phase::Closing;
    }
  }
}

void HttpServer::Loop::Process(Connection& c, Clock::time_point now) {
  using Phase = Connection::Phase;
  while (!c.closed) {
    if (c.phase == Phase::Idle || c.phase == Phase::Head) {
      if (c.in.empty() || c.Unsent() >= kUnsentBound) break;
      if (c.phase == Phase::Idle) {
        c.phase = Phase::Head;
        c.started = now;
        c.deadline = now + kHeadDeadline;
      }
      const HeadReader::State state = c.reader.Scan(c.in);
      if (state == HeadReader::State::NeedMore) break;
      if (state == HeadReader::State::Refused) {
        Refuse(c, c.reader.refusal(), now);
        break;
      }
      c.head = c.reader.head();
      c.in.erase(0, c.reader.headLength());
      c.reader.Reset();
      c.bodyLeft = c.head.contentLength;
      c.phase = Phase::Body;
    }
    if (c.phase != Phase::Body) break;
    const std::size_t dropped = std::min(c.bodyLeft, c.in.size());
    c.in.erase(0, dropped);
    c.bodyLeft -= dropped;
    if (c.bodyLeft > 0) break;
    c.phase = Phase::Waiting;
    c.requestClient =
        c.trusted ? ClientAddress(c.client, c.head.forwardedFor, server_.limits_.trustedProxies) : c.client;
    if (!c.trusted && !c.head.forwardedFor.empty()) server_.WarnUntrustedForwarder(c.client);
    const std::uint64_t request = nextRequest_++ << kLoopBits | static_cast<std::uint64_t>(index_);
    std::optional<HttpResponse> response =
        server_.handler_(HttpRequest{request, c.head.method, c.head.target, c.requestClient});
    if (response) {
      Respond(c, *response, false, now);
    } else {
      c.waitingFor = request;
      waiting_.emplace(request, c.id);
      // A pipelining client's next requests wait here with it: keep only their bytes.
      if (c.in.capacity() > c.in.size() + 1024) std::string(c.in).swap(c.in);
      c.deadline = now + server_.limits_.answerDeadline;
      if (stopping_) c.deadline = std::min(c.deadline, stopAnswerBy_);
    }
  }
  // A pipelining client leaves the start of its next request behind each slice: only that is kept.
  if (c.in.capacity() > 1024 && c.in.size() <= 256) std::string(c.in).swap(c.in);
}

void HttpServer::Loop::Respond(Connection& c, const HttpResponse& response, bool refusal, Clock::time_point now) {
  ++c.served;
  const bool keep = !refusal && c.head.keepAlive && !stopping_ && !c.peerClosed && c.served < kRequestsPerConnection &&
                    now - c.born < server_.limits_.connectionLifetime;
  std::string& out = c.out;
  // What was sent already goes, so that a client reading slowly but without end cannot make the
  // buffer grow.
  if (c.outSent > 0) {
    out.erase(0, c.outSent);
    c.outSent = 0;
  }
  out += "HTTP/1.1 ";
  out += std::to_string(response.status);
  out += ' ';
  out += Reason(response.status);
  out += "\r\n";
  for (const auto& [name, value] : response.headers) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
  }
  out += "Content-Length: ";
  out += std::to_string(response.body.size());
  out += "\r\nContent-Type: ";
  out += response.contentType;
  out += "\r\n";
  if (keep) {
    if (!c.head.http11) out += "Connection: keep-alive\r\n";
    out += KeepAliveHeader();
  } else if (!refusal && !c.head.http11 && !c.head.keepAlive) {
    out += KeepAliveHeader();  // what HTTP/1.0 clients, the game among them, have always been sent
  } else {
    out += "Connection: close\r\n";
  }
  out += "\r\n";
  if (c.head.method != "HEAD") out += response.body;

  const std::string_view target = c.head.target;
  log_ += RequestLogLine(c.requestClient, c.head.method, target.substr(0, target.find('?')), response.status,
                         std::chrono::duration<double, std::milli>(Clock::now() - c.started).count());
  if (log_.size() >= kLogBatch) {
    server_.Log(log_);
    log_.clear();
  }
  c.phase = keep ? Connection::Phase::Idle : Connection::Phase::Closing;
  c.deadline = now + (keep ? std::chrono::duration_cast<Clock::duration>(kIdleTimeout) : kSendDeadline);
  c.requestClient = c.client;
  c.quietSince = now;
  Flush(c, now);
}

void HttpServer::Loop::Refuse(Connection& c, int status, Clock::time_point now) {
  if (c.phase == Connection::Phase::Head) c.head = c.reader.head();
  HttpResponse response;
  response.status = status;
  response.body = RefusalText(status);
  Respond(c, response, true, now);
}

void HttpServer::Loop::Flush(Connection& c, Clock::time_point now) {
  while (c.Unsent() > 0) {
    const ssize_t n = send(c.fd, c.out.data() + c.outSent, c.Unsent(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) Close(c);
      return;
    }
    c.outSent += static_cast<std::size_t>(n);
  }
  c.out.clear();
  c.outSent = 0;
  if (c.out.capacity() > 4096) std::string().swap(c.out);
  if (c.phase != Connection::Phase::Closing) return;
  if (c.peerClosed) {
    Close(c);
    return;
  }
  shutdown(c.fd, SHUT_WR);
  c.phase = Connection::Phase::Lingering;
  c.deadline = now + kLingerTime;
}

void HttpServer::Loop::Watch(Connection& c) {
  using Phase = Connection::Phase;
  std::uint32_t wanted = 0;
  if (c.phase == Phase::Lingering || ((c.phase == Phase::Idle || c.phase == Phase::Head || c.phase == Phase::Body) &&
                                      !c.peerClosed && c.in.size() < kInputCap && c.Unsent() < kUnsentBound)) {
    wanted |= EPOLLIN;
  }
  // While an answer is awaited only the client's leaving is of interest.
  if (c.phase == Phase::Waiting && !c.peerClosed) wanted |= EPOLLRDHUP;
  if (c.Unsent() > 0) wanted |= EPOLLOUT;
  TrackIdle(c, Clock::now());
  if (c.watched == wanted) return;
  epoll_event event{};
  event.events = wanted;
  event.data.u64 = c.id;
  epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &event);
  c.watched = wanted;
}

void HttpServer::Loop::Close(Connection& c) {
  if (c.closed) return;
  Abandon(c);
  close(c.fd);
  c.closed = true;
  closed_.push_back(c.id);
  server_.places_->Release(c.id);
}

void HttpServer::Loop::Sweep(Clock::time_point now) {
  if (!stopping_ && now >= listenerPausedUntil_) WatchListener(true);
  if (peakSinceTrim_ >= kCrowd && connections_.size() <= peakSinceTrim_ / 2) {
    malloc_trim(0);
    peakSinceTrim_ = connections_.size();
  }
  for (auto& [id, connection] : connections_) {
    Connection& c = *connection;
    if (c.closed || now < c.deadline) continue;
    if (c.phase == Connection::Phase::Head || c.phase == Connection::Phase::Body) {
      Refuse(c, 408, now);
      if (!c.closed) Watch(c);
    } else if (c.phase == Connection::Phase::Waiting) {
      // The answer did not come in time: the handler is told, the client answered.
      Abandon(c);
      Respond(c, server_.lateAnswer_, false, now);
      Process(c, now);
      if (!c.closed) Watch(c);
    } else {
      Close(c);
    }
  }
}

void HttpServer::Loop::BeginShutdown(Clock::time_point now) {
  stopping_ = true;
  stopAnswerBy_ = now + kShutdownAnswerBy;
  WatchListener(false);
  // Connections between requests go now; requests under way are answered first.
  for (auto& [id, connection] : connections_) {
    Connection& c = *connection;
    if (c.closed) continue;
    if (c.phase == Connection::Phase::Lingering ||
        (c.phase == Connection::Phase::Idle && c.in.empty() && c.Unsent() == 0)) {
      Close(c);
    } else if (c.phase == Connection::Phase::Idle && c.in.empty()) {
      c.phase = Connection::Phase::Closing;
      Flush(c, now);
      if (!c.closed) Watch(c);
    } else if (c.phase == Connection::Phase::Waiting) {
      c.deadline = std::min(c.deadline, stopAnswerBy_);
    }
  }
}

}  // namespace hiscore
