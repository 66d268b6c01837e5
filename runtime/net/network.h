// The network object: the home of the message layer for networked games (not used by the game) and
// the owner of the socket library's life. Shutdown closes the object's own two sockets;
// ReleaseSocketLibrary closes every socket the scripts opened.
#pragma once

#include <mutex>

#include "runtime/platform/os_sockets.h"

namespace kvn {

class NetworkObject {
 public:
  NetworkObject() = default;
  ~NetworkObject();
  NetworkObject(const NetworkObject&) = delete;
  NetworkObject& operator=(const NetworkObject&) = delete;

  // Waits, in 50 ms steps, until a message layer's worker has stopped (none runs unless a networked
  // game started one, and its leave messages are its own), then closes both sockets.
  void Shutdown();

  std::mutex lock;
  platform::SocketHandle listenSocket = platform::kNoSocket;
  platform::SocketHandle peerSocket = platform::kNoSocket;
  bool workerRunning = false;
};

// The network object of the run under way; null before start-up has made it and after the end.
NetworkObject* Network();

// Releases the socket library completely: every socket of the socket table is closed and the
// system's socket library stopped.
void ReleaseSocketLibrary();

}  // namespace kvn
