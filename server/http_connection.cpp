// One HTTP connection: reading within the input cap, framing pipelined requests into heads and
// dropped bodies, handing each to the handler, writing the answers in order, flushing them, and
// closing or lingering after the last one.
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "server/http_loop.h"
#include "server/request_log.h"

namespace hiscore {
namespace {

// What one connection may hold of its input: a whole head and body. Nothing more is read from
// its socket until its answers have been taken. Each read takes at most a slice, so that a
// connection whose answers are held up holds at most a slice of further requests, and a turn of
// the loop serves each ready connection a slice's worth of pipelined requests, not more.
constexpr std::size_t kInputCap = kMaxRequestLine + kMaxHeaderBytes + kMaxBody;
constexpr std::size_t kReadSlice = 1024;
constexpr auto kSendDeadline = std::chrono::seconds(10);
// After a refusal what the client still sends is read and dropped for a moment: closing with
// unread bytes resets the connection, which can destroy the answer before the client reads it.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kLingerBytes = 1024 * 1024;
// The log lines of a turn are written together, or sooner once they fill this much: a turn among
// pipelining clients answers thousands of requests.
constexpr std::size_t kLogBatch = 16 * 1024;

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

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

}  // namespace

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

}  // namespace hiscore
