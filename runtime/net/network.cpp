// The network object's life: created at start-up, shut down at program end.
#include "runtime/net/network.h"

#include "runtime/base/clock.h"
#include "runtime/net/net_state.h"
#include "runtime/net/sockets.h"

namespace kvn {

NetworkObject* Network() { return Net().network.get(); }

NetworkObject::~NetworkObject() { Shutdown(); }

void NetworkObject::Shutdown() {
  // The worker (when a networked game started one) stops after its leave messages; poll in 50 ms steps.
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(lock);
      if (!workerRunning) break;
    }
    SleepMs(50);
  }
  for (platform::SocketHandle* socket : {&listenSocket, &peerSocket}) {
    if (*socket != platform::kNoSocket) platform::CloseSocket(*socket);
    *socket = platform::kNoSocket;
  }
}

void ReleaseSocketLibrary() {
  SocketLibrary().startupCount = 0;
  CloseEverySocketSlot();
  platform::StopSockets();
}

}  // namespace kvn
