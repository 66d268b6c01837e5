// IPv4 sockets and name look-up of the operating system: BSD sockets with poll on POSIX, Winsock
// on Windows (sockets_posix.cpp, sockets_win32.cpp; the build takes one). Addresses and ports are in
// host order (127.0.0.1 is 0x7F000001). Every socket is non-blocking from its creation on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvn::platform {

using SocketHandle = intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

struct Ipv4Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
};

// The errors the runtime tells apart; their numbers are the system's own (errno values on POSIX,
// Winsock's on Windows), so that the scripts see the system's codes.
enum class SocketErrorKind {
  kBadHandle,
  kInvalidArgument,
  kNeedsAddress,  // a send without an address on a socket that needs one
  kMessageTooLong,
  kWouldBlock,   // nothing waits, or no room
  kInProgress,   // a connect under way
  kInterrupted,  // a call cut short, to be repeated
  kConnectionReset,
};
int32_t SocketErrorNumber(SocketErrorKind kind);
bool IsSocketError(int32_t code, SocketErrorKind kind);
// The look-up's code for a name with no address.
inline constexpr int32_t kHostNotFound = 11001;

// The socket library for the calls below; Windows starts Winsock on the first call and cleans it up
// at the matching stop. Nothing to do on POSIX.
bool StartSockets();
void StopSockets();

// The last error of a socket call on this thread.
int32_t LastSocketError();
// The system's text for an error number, "" when it has none.
std::string SocketErrorMessage(int32_t code);

// A new TCP (or UDP) socket, non-blocking and not inherited by programs started later; kNoSocket.
SocketHandle OpenSocket(bool udp);
enum class SocketOption { kReuseAddress, kBroadcast };
bool EnableSocketOption(SocketHandle socket, SocketOption option);
// Binds to the local address and port (address 0: every local address; port 0: any free port).
bool BindSocket(SocketHandle socket, const Ipv4Endpoint& local);
// The address and port the socket is bound to.
bool LocalEndpoint(SocketHandle socket, Ipv4Endpoint* local);
bool ListenOnSocket(SocketHandle socket, int backlog);
// The next waiting connection (non-blocking), and its peer; kNoSocket while none waits.
SocketHandle AcceptOnSocket(SocketHandle socket, Ipv4Endpoint* peer);
// Begins a connection: true when it connected at once or is under way (*pending then), else false.
bool StartConnect(SocketHandle socket, const Ipv4Endpoint& to, bool* pending);
// The outcome of a connection that was under way, once the socket is writable: 0 or the error.
int32_t ConnectOutcome(SocketHandle socket);
// One send (to the endpoint when one is given): bytes sent or -1.
int64_t SendOnSocket(SocketHandle socket, const void* bytes, size_t count, const Ipv4Endpoint* to);
// One receive (the sender in *from when given): bytes read, 0 when the peer closed, or -1.
int64_t ReceiveOnSocket(SocketHandle socket, void* destination, size_t count, Ipv4Endpoint* from);
enum class SocketWait { kReadable, kWritable };
// 1 when ready (or the wait itself failed, which the next call then reports), 0 when the time
// passed, -1 when a signal cut the wait short.
int WaitOnSocket(SocketHandle socket, SocketWait wait, int waitMs);
bool SetSocketBlockingMode(SocketHandle socket, bool blocking);
// Linger off, both directions shut down, closed. True when the close itself succeeded.
bool CloseSocket(SocketHandle socket);
// Closed at once, the connection reset (the peer sees a reset, not an end).
bool ResetSocket(SocketHandle socket);

// A dotted-decimal IPv4 address.
bool ParseIpv4(const char* text, uint32_t* address);
// The resolver's first IPv4 address for the name, or 0 and an error code (kHostNotFound when the
// name has none).
struct HostAddress {
  uint32_t address = 0;
  int32_t error = 0;
};
HostAddress LookUpHostIpv4(const std::string& host);
// This machine's IPv4 addresses, in the system's order.
std::vector<uint32_t> LocalIpv4Addresses();

}  // namespace kvn::platform
