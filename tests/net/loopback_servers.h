// Servers on the loopback interface for the network tests: a scripted raw-socket server that
// answers one connection step by step, a listener that never accepts, and python3's plain HTTP
// server over a folder (on POSIX). The sockets are the platform layer's, so the servers run on every
// system.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/os_sockets.h"

namespace kvn::test {

using platform::SocketHandle;

// A port on 127.0.0.1 that was free a moment ago.
uint16_t FreeLoopbackPort();
// The local port a socket is bound to.
uint16_t LocalPort(SocketHandle handle);

// One step of a scripted answer. After the last step the connection is closed normally.
struct ServerStep {
  enum class Kind {
    kSend,     // the bytes
    kPause,    // ms of silence
    kReset,    // abort the connection (RST); no further steps
    kStall,    // keep the connection open and silent until the client closes it
    kTrickle,  // one byte every ms until the client closes it
    kFlood,    // bytes as fast as the client takes them, until it closes
  };
  Kind kind;
  std::string bytes;
  int ms = 0;
};

ServerStep Send(std::string bytes);
ServerStep Pause(int ms);
ServerStep Reset();
ServerStep Stall();
ServerStep Trickle(int ms);
ServerStep Flood();

// Accepts one connection on 127.0.0.1, reads the request up to its empty line, then runs the steps.
class ScriptedServer {
 public:
  // port 0 takes any free port.
  explicit ScriptedServer(std::vector<ServerStep> steps, uint16_t port = 0);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  bool listening() const { return listenHandle_ != platform::kNoSocket; }
  uint16_t port() const { return port_; }
  // Waits for the server to finish with its connection (at most a few seconds), then returns what
  // the client sent before the empty line ("" when nobody connected).
  std::string Request();
  int connections() const { return connections_.load(); }

 private:
  void Serve();
  void RunSteps(SocketHandle connection);

  std::vector<ServerStep> steps_;
  SocketHandle listenHandle_ = platform::kNoSocket;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> connections_{0};
  std::mutex requestLock_;
  std::string request_;
  std::thread thread_;
};

// A listener whose queue of waiting connections is full, so a new connection is never made.
class NeverAcceptingServer {
 public:
  NeverAcceptingServer();
  ~NeverAcceptingServer();
  NeverAcceptingServer(const NeverAcceptingServer&) = delete;
  NeverAcceptingServer& operator=(const NeverAcceptingServer&) = delete;
  uint16_t port() const { return port_; }
  bool full() const { return full_; }

 private:
  SocketHandle listenHandle_ = platform::kNoSocket;
  uint16_t port_ = 0;
  bool full_ = false;
  std::vector<SocketHandle> fillers_;
};

// python3 -m http.server over a folder, on 127.0.0.1; ready() once it takes connections. Windows has
// no python3 to start: there it is never ready.
class PlainHttpServer {
 public:
  explicit PlainHttpServer(const std::string& folder);
  ~PlainHttpServer();
  PlainHttpServer(const PlainHttpServer&) = delete;
  PlainHttpServer& operator=(const PlainHttpServer&) = delete;
  uint16_t port() const { return port_; }
  bool ready() const { return ready_; }

 private:
  long pid_ = -1;
  uint16_t port_ = 0;
  bool ready_ = false;
};

}  // namespace kvn::test
