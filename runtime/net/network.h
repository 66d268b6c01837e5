// The network object: the home of the message layer for networked games (not used by the game) and
// the owner of the socket library's life. Shutdown closes its two sockets and every socket the
// scripts opened.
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

  // Sends a leave message to every connected peer, waits for the worker, closes both sockets.
  void Shutdown();

  std::mutex lock;
  platform::SocketHandle listenSocket = platform::kNoSocket;
  platform::SocketHandle peerSocket = platform::kNoSocket;
  bool workerRunning = false;
};

extern NetworkObject* Network;

// Releases the socket library completely: every socket of the socket table is closed and the
// system's socket library stopped.
void ReleaseSocketLibrary();

}  // namespace kvn
