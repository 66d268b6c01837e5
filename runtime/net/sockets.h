// The scripts' IPv4 TCP and UDP sockets, addressed by slot numbers 0 to 1023 of one table shared by
// the whole program, with the socket library's start-up count and last error. Also the pieces the
// HTTP client shares: host resolution, the connect with a time-out and the error state.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/platform/os_sockets.h"
#include "runtime/values/rt_string.h"

namespace kvn {

inline constexpr int32_t kSocketSlotCount = 1024;

// Error codes of the socket layer's own, beside the operating system's error numbers.
inline constexpr int32_t kSocketErrorTableFull = 8;     // no free slot for a new socket
inline constexpr int32_t kSocketErrorTimedOut = 10036;  // a connect or a bounded wait timed out

// Connect time-outs of 0 or less (and anything not a number) or above this become this.
inline constexpr int32_t kLongestConnectTimeoutMs = 30000;
// SendOnSocket gives up when the peer takes no byte for this long (its result is then -1).
inline constexpr int32_t kSendStallLimitMs = 30000;
// ReceiveOnSocket reads at most this many bytes per call, whatever maximum the script asks for.
inline constexpr int32_t kLargestReceive = 65536;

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

// ---- The script operations -------------------------------------------------------------------------
// Slot numbers are truncated toward zero; numbers outside 0..1023 are refused like a free slot (the
// operation's failure result, last error the system's bad-handle number). Addresses are IPv4 addresses as numbers in
// host order (127.0.0.1 is 2130706433); negative numbers are taken as their 32-bit two's-complement form. Ports keep
// their low 16 bits. Error numbers are the system's (os_sockets.h).

// 1 when the system's socket library could be started; raises the start-up count.
int32_t SocketStartup();
// Lowers the start-up count; at zero every slot's socket is closed.
void SocketCleanup();
// A TCP socket with address reuse, bound to every local address at the port, listening with a
// backlog of 10. Slot or -1.
int32_t ListenTcp(double port);
// The next waiting connection of a listening slot in a new slot, or -1 (also while none waits). The
// peer's address goes to peerAddress. A UDP slot gives -1 with the last error 0.
int32_t AcceptTcp(double listeningSlot, double& peerAddress);
// Resolves the host and connects within the time-out (ms). Slot or -1.
int32_t ConnectTcp(const RtString& host, double port, double timeoutMs);
// A UDP socket with address reuse and broadcast allowed, bound to the port unless it is 0.
int32_t OpenUdp(double port);
// Sends the whole text on a TCP slot: bytes sent, or -1 (always on a UDP slot).
int32_t SendOnSocket(double slot, const RtString& text);
// Sends the text as one datagram to the address and port: bytes sent, or -1.
int32_t SendUdp(double slot, const RtString& text, double address, double port);
// One receive of at most maxSize bytes (and at most kLargestReceive): the count read (text holds
// them), 0 when the peer closed or reset the connection, -2 when nothing is waiting, -1 on any other
// error. text is "" unless bytes were read. On UDP the sender's address and port go into the slot.
int32_t ReceiveOnSocket(double slot, RtString& text, double maxSize);
// 1 when the socket closed without error, else 0; the slot is free afterwards either way.
int32_t CloseSocketSlot(double slot);
// flag not 0: blocking mode, 0: non-blocking. Returns the last error code.
int32_t SetSocketBlocking(double slot, double flag);
// The address kept in the slot, 0 for a free slot; the port kept in the slot.
double PeerAddress(double slot);
int32_t PeerPort(double slot);
// The host's first IPv4 address, or -1 (a lookup without answer ends timed out after 10 s). An empty
// name means this machine.
double ResolveHost(const RtString& host);
// "a.b.c.d", the highest byte first.
RtString IpToText(double address);
// This machine's IPv4 addresses other than 127.0.0.1, separated by "|"; "" when there are none.
RtString LocalIpList();
// "<code> <message>" for the last error; "" when there is no message for the code.
RtString SocketErrorText();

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
