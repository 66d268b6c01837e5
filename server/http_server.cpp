// The HTTP server's event loops: the listener shared by them, each loop's epoll set with its
// wake-up and (in the first) the stop signals, answers handed in from other threads, the sweep of
// deadlines, and a stop bounded in time. Each loop owns its connections outright; the loops share
// only the listener, the connection places and the log.
#include <arpa/inet.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "server/http_loop.h"
#include "server/request_log.h"

namespace hiscore {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// Connections admitted over the cap in all while their loops close the ones claimed to make room:
// a sixteenth of the cap, within these bounds. Under a crowd that reopens every connection at once
// the claims come faster than a busy loop closes them.
constexpr std::size_t kMinEvictionSlack = 8;
constexpr std::size_t kMaxEvictionSlack = 256;
constexpr auto kSweepInterval = std::chrono::milliseconds(250);
// Once a loop holds half the connections it held at its peak, and that peak was a crowd, the
// memory they held is handed back to the system: the allocator keeps freed memory for the process
// otherwise, and a flood that has gone would leave the server large.
constexpr std::size_t kCrowd = 512;
constexpr rlim_t kReservedFiles = 32;

}  // namespace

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
