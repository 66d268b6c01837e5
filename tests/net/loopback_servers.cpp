// The loopback servers of the network tests. Every wait here is bounded, so a client fault makes a
// test fail instead of hanging it.
#include "tests/net/loopback_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace kvn::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStepMs = 20;
constexpr auto kLongestServerWait = std::chrono::seconds(10);

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A listening socket on 127.0.0.1 (port 0: any), or -1.
int ListenOnLoopback(uint16_t port, int backlog) {
  const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in address = LoopbackAddress(port);
  if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(handle, backlog) != 0) {
    ::close(handle);
    return -1;
  }
  return handle;
}

bool Readable(int handle) {
  pollfd entry{handle, POLLIN, 0};
  return ::poll(&entry, 1, kStepMs) > 0;
}

// True when the client has closed its side (or the connection broke).
bool ClientGone(int connection) {
  if (!Readable(connection)) return false;
  char byte;
  return ::recv(connection, &byte, 1, MSG_DONTWAIT) <= 0;
}

bool SendAllBytes(int connection, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

RefusingPort::RefusingPort() {
  handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = LoopbackAddress(0);
  if (::bind(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) port_ = LocalPort(handle_);
}

RefusingPort::~RefusingPort() {
  if (handle_ >= 0) ::close(handle_);
}

uint16_t LocalPort(int handle) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

ServerStep Send(std::string bytes) { return {ServerStep::Kind::kSend, std::move(bytes), 0}; }
ServerStep Pause(int ms) { return {ServerStep::Kind::kPause, "", ms}; }
ServerStep Reset() { return {ServerStep::Kind::kReset, "", 0}; }
ServerStep Stall() { return {ServerStep::Kind::kStall, "", 0}; }
ServerStep Trickle(int ms) { return {ServerStep::Kind::kTrickle, "", ms}; }
ServerStep Flood() { return {ServerStep::Kind::kFlood, "", 0}; }

// ---- ScriptedServer -----------------------------------------------------------------------------

ScriptedServer::ScriptedServer(std::vector<ServerStep> steps, uint16_t port) : steps_(std::move(steps)) {
  listenHandle_ = ListenOnLoopback(port, 4);
  if (listenHandle_ < 0) return;
  port_ = LocalPort(listenHandle_);
  thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listenHandle_ >= 0) ::close(listenHandle_);
}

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
  const int connection = ::accept4(listenHandle_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) return;
  ++connections_;
  std::string request;
  const Clock::time_point end = Clock::now() + kLongestServerWait;
  while (request.find("\r\n\r\n") == std::string::npos && !stop_ && Clock::now() < end) {
    if (!Readable(connection)) continue;
    char buffer[4096];
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  {
    std::lock_guard<std::mutex> guard(requestLock_);
    request_ = request;
  }
  RunSteps(connection);
  done_ = true;
}

void ScriptedServer::RunSteps(int connection) {
  for (const ServerStep& step : steps_) {
    switch (step.kind) {
      case ServerStep::Kind::kSend:
        if (!SendAllBytes(connection, step.bytes)) break;
        continue;
      case ServerStep::Kind::kPause: std::this_thread::sleep_for(std::chrono::milliseconds(step.ms)); continue;
      case ServerStep::Kind::kReset: {
        const linger abort{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(connection);
        return;
      }
      case ServerStep::Kind::kStall:
        while (!stop_ && !ClientGone(connection)) {
        }
        break;
      case ServerStep::Kind::kTrickle:
        while (!stop_ && ::send(connection, "x", 1, MSG_NOSIGNAL) == 1) {
          std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        }
        break;
      case ServerStep::Kind::kFlood: {
        const std::string chunk(16384, 'x');
        while (!stop_) {
          const ssize_t n = ::send(connection, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n < 0 && errno != EAGAIN) break;
          pollfd entry{connection, POLLOUT, 0};
          ::poll(&entry, 1, kStepMs);
        }
        break;
      }
    }
    break;  // a step that ended the conversation
  }
  ::close(connection);
}

// ---- NeverAcceptingServer -----------------------------------------------------------------------

NeverAcceptingServer::NeverAcceptingServer() {
  listenHandle_ = ListenOnLoopback(0, 0);
  if (listenHandle_ < 0) return;
  port_ = LocalPort(listenHandle_);
  const sockaddr_in address = LoopbackAddress(port_);
  // Fill the queue until a connection stays unanswered: from then on the listener drops every new one.
  for (int i = 0; i < 16 && !full_; ++i) {
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    fillers_.push_back(filler);
    ::connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    pollfd entry{filler, POLLOUT, 0};
    full_ = ::poll(&entry, 1, 200) == 0;
  }
}

NeverAcceptingServer::~NeverAcceptingServer() {
  for (int filler : fillers_) ::close(filler);
  if (listenHandle_ >= 0) ::close(listenHandle_);
}

// ---- PlainHttpServer ----------------------------------------------------------------------------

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
  const int listening = ListenOnLoopback(0, 16);
  if (listening < 0) return;
  port_ = LocalPort(listening);
  const char* argv[] = {"python3", "-c", kServeInheritedSocket, folder.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, listening, 3);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int status = ::posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(listening);
  if (status != 0) {
    pid_ = -1;
    return;
  }
  const sockaddr_in address = LoopbackAddress(port_);
  const Clock::time_point end = Clock::now() + kLongestServerWait;
  while (!ready_ && Clock::now() < end) {
    if (::waitpid(pid_, nullptr, WNOHANG) != 0) {
      pid_ = -1;  // it ended (and is reaped): nothing to stop later
      return;
    }
    // The kernel accepts connections from the start: ready once the server answers one.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    char byte = 0;
    ready_ = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             SendAllBytes(probe, "HEAD / HTTP/1.0\r\n\r\n") && Readable(probe) && ::recv(probe, &byte, 1, 0) == 1;
    ::close(probe);
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

PlainHttpServer::~PlainHttpServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace kvn::test
