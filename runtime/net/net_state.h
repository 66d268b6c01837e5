// The network layer's state of one run: the socket table, the socket library's start-up count and
// last error, and the network object. The run context holds it; this folder reaches it through Net().
#pragma once

#include <array>
#include <memory>

#include "runtime/net/network.h"
#include "runtime/net/sockets.h"

namespace kvn {

struct NetState {
  std::array<SocketSlot, kSocketSlotCount> socketSlots;
  SocketLibraryState socketLibrary;
  int32_t httpLastStatus = 0;  // the status code of the last HTTP exchange's answer, 0 for none
  // Made by start-up, shut down and gone at the program end.
  std::unique_ptr<NetworkObject> network;
};

// The network state of the run under way (see RunStateSlot); the run context attaches its own.
NetState& Net();
void UseNetState(NetState* run);

}  // namespace kvn
