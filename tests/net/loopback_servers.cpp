// The loopback servers of the network tests. Every wait here is bounded, so a client fault makes a
// test fail instead of hanging it.
#include "tests/net/loopback_servers.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>

#include "tests/support/test_support.h"

namespace kvn::test {

namespace {

using Clock = std::chrono::steady_clock;
using platform::kNoSocket;
using platform::SocketWait;
// Every polling wait lasts at most one step, so loops that spin on Readable or WaitOnSocket
// recheck stop_ and their deadlines at least every 20 ms, and a destructor never waits long for
// the thread.
constexpr int kStepMs = 20;
// Upper bound on each server-side wait: reading the request, sending, Request(), and
// PlainHttpServer's start-up.
constexpr auto kLongestServerWait = std::chrono::seconds(10);
constexpr uint32_t kLoopbackAddress = 0x7F000001;

// A listening socket on 127.0.0.1 (port 0: any), or kNoSocket.
SocketHandle ListenOnLoopback(uint16_t port, int backlog) {
  // Sockets are started before the first socket call; the other entry points below do the same.
  platform::StartSockets();
  const SocketHandle handle = platform::OpenSocket(false);
  if (handle == kNoSocket) return kNoSocket;
  // Address reuse lets a fixed port such as 80 be bound again soon after an earlier listener on it
  // closed.
  platform::EnableSocketOption(handle, platform::SocketOption::kReuseAddress);
  // On a failed bind or listen the handle is closed here, so the caller only ever owns a listening
  // socket or nothing.
  if (!platform::BindSocket(handle, {kLoopbackAddress, port}) || !platform::ListenOnSocket(handle, backlog)) {
    platform::CloseSocket(handle);
    return kNoSocket;
  }
  return handle;
}

// True only when data, a close or an error is waiting; a wait that times out after one step gives
// false.
bool Readable(SocketHandle handle) { return platform::WaitOnSocket(handle, SocketWait::kReadable, kStepMs) > 0; }

// True when the client has closed its side (or the connection broke).
bool ClientGone(SocketHandle connection) {
  // A readable socket whose one-byte receive gives 0 (orderly close) or a negative value (error)
  // means the client is gone; a byte that does arrive is consumed and dropped.
  if (!Readable(connection)) return false;
  char byte;
  return platform::ReceiveOnSocket(connection, &byte, 1, nullptr) <= 0;
}

// Every byte, waiting for room while the client reads; false when the connection fails or stays full.
bool SendAllBytes(SocketHandle connection, const std::string& bytes) {
  // Partial sends advance `sent`; a would-block waits up to one step for room and retries, so a
  // large body such as 70000 bytes goes out over several sends while the client reads.
  size_t sent = 0;
  const Clock::time_point end = Clock::now() + kLongestServerWait;
  while (sent < bytes.size()) {
    const int64_t n = platform::SendOnSocket(connection, bytes.data() + sent, bytes.size() - sent, nullptr);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n == 0 ||
               !platform::IsSocketError(platform::LastSocketError(), platform::SocketErrorKind::kWouldBlock) ||
               Clock::now() >= end) {
      return false;
    } else {
      platform::WaitOnSocket(connection, SocketWait::kWritable, kStepMs);
    }
  }
  return true;
}

}  // namespace

// The socket is bound but never listens, so it holds the port while connections to it are refused;
// port_ stays 0 if the bind fails.
RefusingPort::RefusingPort() {
  platform::StartSockets();
  handle_ = platform::OpenSocket(false);
  if (handle_ != kNoSocket && platform::BindSocket(handle_, {kLoopbackAddress, 0})) port_ = LocalPort(handle_);
}

RefusingPort::~RefusingPort() {
  if (handle_ != kNoSocket) platform::CloseSocket(handle_);
}

// Gives 0 when the local endpoint cannot be read.
uint16_t LocalPort(SocketHandle handle) {
  platform::Ipv4Endpoint local;
  return platform::LocalEndpoint(handle, &local) ? local.port : 0;
}

ServerStep Send(std::string bytes) { return {ServerStep::Kind::kSend, std::move(bytes), 0}; }
ServerStep Pause(int ms) { return {ServerStep::Kind::kPause, "", ms}; }
ServerStep Reset() { return {ServerStep::Kind::kReset, "", 0}; }
ServerStep Stall() { return {ServerStep::Kind::kStall, "", 0}; }
ServerStep Trickle(int ms) { return {ServerStep::Kind::kTrickle, "", ms}; }
ServerStep Flood() { return {ServerStep::Kind::kFlood, "", 0}; }

// ---- ScriptedServer -----------------------------------------------------------------------------

ScriptedServer::ScriptedServer(std::vector<ServerStep> steps, uint16_t port) : steps_(std::move(steps)) {
  // When port is 0, the kernel chooses the port, and it is read back on the next line.
  listenHandle_ = ListenOnLoopback(port, 4);
  if (listenHandle_ == kNoSocket) return;
  port_ = LocalPort(listenHandle_);
  // The thread starts last, after every member it reads has been set.
  thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
  // Setting stop_ ends every loop in Serve and RunSteps within one step, so the join returns even
  // when no client ever connected.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  // The listener closes only after the join, since Serve may still be polling it.
  if (listenHandle_ != kNoSocket) platform::CloseSocket(listenHandle_);
}

// With no accepted connection this returns at once with the empty request; otherwise it waits for
// done_, which Serve sets after the steps.
std::string ScriptedServer::Request() {
  const Clock::time_point end = Clock::now() + kLongestServerWait;
  while (connections_ > 0 && !done_ && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard<std::mutex> guard(requestLock_);
  return request_;
}

void ScriptedServer::Serve() {
  while (!stop_ && !Readable(listenHandle_)) {
  }
  if (stop_) return;
  platform::Ipv4Endpoint peer;
  const SocketHandle connection = platform::AcceptOnSocket(listenHandle_, &peer);
  if (connection == kNoSocket) return;
  ++connections_;
  std::string request;
  const Clock::time_point end = Clock::now() + kLongestServerWait;
  // Reading ends at the first "\r\n\r\n", which stays in the stored text, or at a close, an error,
  // stop_ or the deadline; the steps run after every one of these ends.
  while (request.find("\r\n\r\n") == std::string::npos && !stop_ && Clock::now() < end) {
    if (!Readable(connection)) continue;
    char buffer[4096];
    const int64_t n = platform::ReceiveOnSocket(connection, buffer, sizeof buffer, nullptr);
    if (n < 0 && platform::IsSocketError(platform::LastSocketError(), platform::SocketErrorKind::kWouldBlock)) continue;
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  {
    // The lock pairs with the one in Request, which reads request_ on the test's thread.
    std::lock_guard<std::mutex> guard(requestLock_);
    request_ = request;
  }
  RunSteps(connection);
  done_ = true;
}

void ScriptedServer::RunSteps(SocketHandle connection) {
  // A `continue` goes on to the next step; a `break` leaves the switch and reaches the `break`
  // after it, ending the conversation.
  for (const ServerStep& step : steps_) {
    switch (step.kind) {
      case ServerStep::Kind::kSend:
        if (!SendAllBytes(connection, step.bytes)) break;
        continue;
      case ServerStep::Kind::kPause: std::this_thread::sleep_for(std::chrono::milliseconds(step.ms)); continue;
      // Returns before the normal close at the end of this method.
      case ServerStep::Kind::kReset: platform::ResetSocket(connection); return;
      case ServerStep::Kind::kStall:
        // Polls until the client closes or stop_ is set; anything the client sends meanwhile is
        // read and discarded.
        while (!stop_ && !ClientGone(connection)) {
        }
        break;
      case ServerStep::Kind::kTrickle:
        // Ends when a one-byte send fails, which is how a closed client shows up here, or when
        // stop_ is set.
        while (!stop_ && SendAllBytes(connection, "x")) {
          std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        }
        break;
      case ServerStep::Kind::kFlood: {
        // Every chunk is the same 'x' bytes, so a partial or refused send needs no resending: each
        // pass just sends a fresh chunk.
        const std::string chunk(16384, 'x');
        while (!stop_) {
          const int64_t n = platform::SendOnSocket(connection, chunk.data(), chunk.size(), nullptr);
          // Only a would-block keeps the flood going; any other error, such as the client having
          // closed, ends it.
          if (n < 0 && !platform::IsSocketError(platform::LastSocketError(), platform::SocketErrorKind::kWouldBlock)) {
            break;
          }
          platform::WaitOnSocket(connection, SocketWait::kWritable, kStepMs);
        }
        break;
      }
    }
    break;  // a step that ended the conversation
  }
  platform::CloseSocket(connection);
}

// ---- NeverAcceptingServer -----------------------------------------------------------------------

NeverAcceptingServer::NeverAcceptingServer() {
  // A backlog of 0 and no accept: the queue fills after very few connections.
  listenHandle_ = ListenOnLoopback(0, 0);
  if (listenHandle_ == kNoSocket) return;
  port_ = LocalPort(listenHandle_);
  // Fill the queue until a connection stays unanswered: from then on the listener drops every new one.
  for (int i = 0; i < 16 && !full_; ++i) {
    const SocketHandle filler = platform::OpenSocket(false);
    if (filler == kNoSocket) break;
    fillers_.push_back(filler);
    bool pending = false;
    // The connect's result is ignored; only the wait below judges whether it went through.
    platform::StartConnect(filler, {kLoopbackAddress, port_}, &pending);
    full_ = platform::WaitOnSocket(filler, SocketWait::kWritable, 200) == 0;
  }
}

NeverAcceptingServer::~NeverAcceptingServer() {
  for (SocketHandle filler : fillers_) platform::CloseSocket(filler);
  if (listenHandle_ != kNoSocket) platform::CloseSocket(listenHandle_);
}

// ---- PlainHttpServer ----------------------------------------------------------------------------

#ifndef _WIN32

// The server takes over a socket already listening on a port of the kernel's choice (descriptor 3),
// so that nothing can take the port between choosing and serving it.
constexpr const char* kServeInheritedSocket =
    "import functools, http.server, socket, sys\n"
    "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
    "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler, bind_and_activate=False)\n"
    "server.socket.close()\n"
    "server.socket = socket.socket(fileno=3)\n"
    "server.server_name, server.server_port = server.socket.getsockname()\n"
    "server.serve_forever()\n";

PlainHttpServer::PlainHttpServer(const std::string& folder) {
  const SocketHandle listening = ListenOnLoopback(0, 16);
  if (listening == kNoSocket) return;
  port_ = LocalPort(listening);
  platform::SetSocketBlockingMode(listening, true);  // the server's own sockets block, as it expects
  // Inherited across the start even when it already is descriptor 3, where the dup below does nothing.
  ::fcntl(static_cast<int>(listening), F_SETFD, 0);
  const pid_t pid =
      StartChild({"python3", "-c", kServeInheritedSocket, folder},
                 {CopyDescriptor(static_cast<int>(listening), 3), OpenDescriptor(STDOUT_FILENO, "/dev/null", O_WRONLY),
                  OpenDescriptor(STDERR_FILENO, "/dev/null", O_WRONLY)});
  ::close(static_cast<int>(listening));  // only this copy: a shutdown would stop the server's listening too
  // If the child could not start, pid_ stays -1 and ready_ false.
  if (pid < 0) return;
  pid_ = pid;
  const Clock::time_point end = Clock::now() + kLongestServerWait;
  while (!ready_ && Clock::now() < end) {
    // A non-zero result means the child has ended, or that it cannot be waited for.
    if (::waitpid(pid, nullptr, WNOHANG) != 0) {
      pid_ = -1;  // it ended (and is reaped): nothing to stop later
      return;
    }
    // The kernel accepts connections from the start: ready once the server answers one.
    const SocketHandle probe = platform::OpenSocket(false);
    bool pending = false;
    char byte = 0;
    // Each condition runs only if the previous one held: the connect must finish within 1 s, the
    // HEAD request must go out, and at least one byte of the answer must arrive within 1 s.
    ready_ = platform::StartConnect(probe, {kLoopbackAddress, port_}, &pending) &&
             (!pending || (platform::WaitOnSocket(probe, SocketWait::kWritable, 1000) > 0 &&
                           platform::ConnectOutcome(probe) == 0)) &&
             SendAllBytes(probe, "HEAD / HTTP/1.0\r\n\r\n") &&
             platform::WaitOnSocket(probe, SocketWait::kReadable, 1000) > 0 &&
             platform::ReceiveOnSocket(probe, &byte, 1, nullptr) == 1;
    platform::CloseSocket(probe);
    // A failed probe is retried every 50 ms until the deadline or until the child ends.
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

PlainHttpServer::~PlainHttpServer() {
  // pid_ is -1 when the child never started or was already reaped while starting.
  if (pid_ <= 0) return;
  ::kill(static_cast<pid_t>(pid_), SIGTERM);
  ::waitpid(static_cast<pid_t>(pid_), nullptr, 0);
}

#else

// Windows has no server here: port_ stays 0 and ready_ false.
PlainHttpServer::PlainHttpServer(const std::string&) {}

PlainHttpServer::~PlainHttpServer() {}

#endif

}  // namespace kvn::test
