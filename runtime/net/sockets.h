// The scripts' IPv4 TCP and UDP sockets, addressed by slot numbers 0 to 1023 of one table shared by
// the whole program, with the socket library's start-up count and last error. Also the pieces the
// HTTP client shares: host resolution, the connect with a time-out and the error state. The operations a
// program calls are in the network front door (net.h).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/net/net.h"
#include "runtime/platform/os_sockets.h"
#include "runtime/values/rt_string.h"

namespace kvn {

struct SocketSlot {
  platform::SocketHandle handle = platform::kNoSocket;  // the operating system's socket; none when free
  platform::Ipv4Endpoint address;                       // the peer of a TCP socket, the last sender on UDP (host order)
  bool isUdp = false;
};

// The socket table of the run.
std::array<SocketSlot, kSocketSlotCount>& SocketSlots();

struct SocketLibraryState {
  int32_t startupCount = 0;
  // The last operation's error: 0, an operating-system error number or one of the codes above.
  std::atomic<int32_t> lastError{0};
};

// The socket library's state of the run.
SocketLibraryState& SocketLibrary();

// ---- Shared with the HTTP client --------------------------------------------------------------------

int32_t SocketLastError();
void SetSocketLastError(int32_t code);
// The connect time-out rule: 1..30000 ms kept (truncated), anything else becomes 30000.
int32_t NormaliseConnectTimeout(double timeoutMs);
// A script number as a port: its low 16 bits.
uint16_t PortNumber(double port);
// The host's first IPv4 address in host order; an empty name is this machine's first address other
// than 127.0.0.1, else 127.0.0.1. False (last error set) when the name does not resolve, and
// kSocketErrorTimedOut when no answer came within the time-out (ms) or a close request came first.
bool ResolveIpv4(const char* host, uint32_t& address, int32_t timeoutMs);

// The name lookup ResolveIpv4 runs (on a thread of its own); tests put a slow or failing one in its
// place, null puts the resolver back.
struct HostLookupResult {
  uint32_t address = 0;
  int32_t error = 0;  // 0, or the last-error code of the failure
};
using HostLookup = HostLookupResult (*)(const std::string& host);
void SetHostLookup(HostLookup lookup);
// A non-blocking TCP socket connected to the address within the time-out, or kNoSocket (last error
// set: kSocketErrorTimedOut after the time-out).
platform::SocketHandle ConnectWithTimeout(uint32_t address, uint16_t port, int32_t timeoutMs);
// Sends every byte (as datagrams to the address when one is given), calling waitForRoom whenever the
// socket has no room; its false ends the send as timed out. Bytes sent, or -1 with the last error set.
int64_t SendWhole(platform::SocketHandle handle, const char* bytes, size_t count, const platform::Ipv4Endpoint* to,
                  const std::function<bool()>& waitForRoom);
// Linger off, both directions shut down, closed. True when the close itself succeeded.
bool CloseSocketHandle(platform::SocketHandle handle);
// Closes every slot's socket and frees the slots.
void CloseEverySocketSlot();
// Waits until the handle is readable or writable or the real-time wait passes; false on a time-out.
// Interruptions by signals do not shorten the wait, but a close request (the window's, SIGINT or
// SIGTERM) ends it within a tenth of a second, as a time-out, so that the program can end.
bool WaitForSocket(platform::SocketHandle handle, platform::SocketWait wait, int32_t waitMs);

}  // namespace kvn
