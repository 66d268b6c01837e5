// The loopback servers of the network tests. Every wait here is bounded, so a client fault makes a
// test fail instead of hanging it.
#include "tests/net/loopback_servers.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include <chrono>

namespace kvn::test {

namespace {

using Clock = std::chrono::steady_clock;
using platform::kNoSocket;
using platform::SocketWait;
constexpr int kStepMs = 20;
constexpr auto kLongestServerWait = std::chrono::seconds(10);
constexpr uint32_t kLoopbackAddress = 0x7F000001;

// A listening socket on 127.0.0.1 (port 0: any), or kNoSocket.
SocketHandle ListenOnLoopback(uint16_t port, int backlog) {
  platform::StartSockets();
  const SocketHandle handle = platform::OpenSocket(false);
  if (handle == kNoSocket) return kNoSocket;
  platform::EnableSocketOption(handle, platform::SocketOption::kReuseAddress);
  if (!platform::BindSocket(handle, {kLoopbackAddress, port}) || !platform::ListenOnSocket(handle, backlog)) {
    platform::CloseSocket(handle);
    return kNoSocket;
  }
  return handle;
}

bool Readable(SocketHandle handle) { return platform::WaitOnSocket(handle, SocketWait::kReadable, kStepMs) > 0; }

// True when the client has closed its side (or the connection broke).
bool ClientGone(SocketHandle connection) {
  if (!Readable(connection)) return false;
  char byte;
  return platform::ReceiveOnSocket(connection, &byte, 1, nullptr) <= 0;
}

// Every byte, waiting for room while the client reads; false when the connection fails or stays full.
bool SendAllBytes(SocketHandle connection, const std::string& bytes) {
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

uint16_t FreeLoopbackPort() {
  const SocketHandle handle = ListenOnLoopback(0, 1);
  const uint16_t port = LocalPort(handle);
  platform::CloseSocket(handle);
  return port;
}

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
  listenHandle_ = ListenOnLoopback(port, 4);
  if (listenHandle_ == kNoSocket) return;
  port_ = LocalPort(listenHandle_);
  thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listenHandle_ != kNoSocket) platform::CloseSocket(listenHandle_);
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
  platform::Ipv4Endpoint peer;
  const SocketHandle connection = platform::AcceptOnSocket(listenHandle_, &peer);
  if (connection == kNoSocket) return;
  ++connections_;
  std::string request;
  const Clock::time_point end = Clock::now() + kLongestServerWait;
  while (request.find("\r\n\r\n") == std::string::npos && !stop_ && Clock::now() < end) {
    if (!Readable(connection)) continue;
    char buffer[4096];
    const int64_t n = platform::ReceiveOnSocket(connection, buffer, sizeof buffer, nullptr);
    if (n < 0 && platform::IsSocketError(platform::LastSocketError(), platform::SocketErrorKind::kWouldBlock)) continue;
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

void ScriptedServer::RunSteps(SocketHandle connection) {
  for (const ServerStep& step : steps_) {
    switch (step.kind) {
      case ServerStep::Kind::kSend:
        if (!SendAllBytes(connection, step.bytes)) break;
        continue;
      case ServerStep::Kind::kPause: std::this_thread::sleep_for(std::chrono::milliseconds(step.ms)); continue;
      case ServerStep::Kind::kReset: platform::ResetSocket(connection); return;
      case ServerStep::Kind::kStall:
        while (!stop_ && !ClientGone(connection)) {
        }
        break;
      case ServerStep::Kind::kTrickle:
        while (!stop_ && SendAllBytes(connection, "x")) {
          std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
        }
        break;
      case ServerStep::Kind::kFlood: {
        const std::string chunk(16384, 'x');
        while (!stop_) {
          const int64_t n = platform::SendOnSocket(connection, chunk.data(), chunk.size(), nullptr);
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
  listenHandle_ = ListenOnLoopback(0, 0);
  if (listenHandle_ == kNoSocket) return;
  port_ = LocalPort(listenHandle_);
  // Fill the queue until a connection stays unanswered: from then on the listener drops every new one.
  for (int i = 0; i < 16 && !full_; ++i) {
    const SocketHandle filler = platform::OpenSocket(false);
    if (filler == kNoSocket) break;
    fillers_.push_back(filler);
    bool pending = false;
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

PlainHttpServer::PlainHttpServer(const std::string& folder) : port_(FreeLoopbackPort()) {
  const std::string portText = std::to_string(port_);
  const char* argv[] = {"python3",   "-m",          "http.server",  portText.c_str(), "--bind",
                        "127.0.0.1", "--directory", folder.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int status = ::posix_spawnp(&pid, "python3", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (status != 0) return;
  pid_ = pid;
  const Clock::time_point end = Clock::now() + kLongestServerWait;
  while (!ready_ && Clock::now() < end) {
    if (::waitpid(pid, nullptr, WNOHANG) != 0) {
      pid_ = -1;  // it ended (and is reaped): nothing to stop later
      return;
    }
    const SocketHandle probe = platform::OpenSocket(false);
    bool pending = false;
    ready_ = platform::StartConnect(probe, {kLoopbackAddress, port_}, &pending) &&
             (!pending ||
              (platform::WaitOnSocket(probe, SocketWait::kWritable, 1000) > 0 && platform::ConnectOutcome(probe) == 0));
    platform::CloseSocket(probe);
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

PlainHttpServer::~PlainHttpServer() {
  if (pid_ <= 0) return;
  ::kill(static_cast<pid_t>(pid_), SIGTERM);
  ::waitpid(static_cast<pid_t>(pid_), nullptr, 0);
}

#else

PlainHttpServer::PlainHttpServer(const std::string&) {}

PlainHttpServer::~PlainHttpServer() {}

#endif

}  // namespace kvn::test
