// IPv4 sockets on Windows: Winsock 2 (started on first use, cleaned up at the runtime's last stop),
// select for the waits (it reports a failed connection, which WSAPoll does not on every version),
// getaddrinfo, and the adapters' addresses from the IP helper. Errors are Winsock's numbers.
// Winsock first: the other two build on it.
#include <winsock2.h>

#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "runtime/platform/os_internal.h"
#include "runtime/platform/os_sockets.h"
#include "runtime/platform/socket_address.h"
#include "runtime/platform/text_win32.h"

#ifndef WSA_FLAG_NO_HANDLE_INHERIT
// Supplies the flag's value for Windows headers that do not define it, so OpenSocket can ask for a
// socket that no child process inherits.
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif

namespace kvn::platform {
namespace {

// Holds the last Winsock error, copied by Fail from WSAGetLastError and kept per thread.
thread_local int32_t lastError = 0;

// A handle is the SOCKET value itself.
SOCKET Native(SocketHandle socket) { return static_cast<SOCKET>(socket); }

bool Fail() {
  lastError = WSAGetLastError();
  return false;
}

// Winsock takes int lengths, so a count above INT_MAX is cut to INT_MAX; a send or receive then
// moves at most that many bytes.
int Length(size_t count) { return static_cast<int>(std::min<size_t>(count, INT_MAX)); }

// FIONBIO with 1 makes the socket non-blocking, and with 0 makes it blocking; a failure records
// Winsock's error.
bool SetNonBlocking(SOCKET socket, bool nonBlocking) {
  u_long mode = nonBlocking ? 1 : 0;
  return ioctlsocket(socket, FIONBIO, &mode) == 0 || Fail();
}

}  // namespace

int32_t SocketErrorNumber(SocketErrorKind kind) {
  switch (kind) {
    case SocketErrorKind::kBadHandle: return WSAENOTSOCK;
    case SocketErrorKind::kInvalidArgument: return WSAEINVAL;
    case SocketErrorKind::kNeedsAddress: return WSAEDESTADDRREQ;
    case SocketErrorKind::kMessageTooLong: return WSAEMSGSIZE;
    case SocketErrorKind::kWouldBlock: return WSAEWOULDBLOCK;
    case SocketErrorKind::kInProgress: return WSAEINPROGRESS;
    case SocketErrorKind::kInterrupted: return WSAEINTR;
    case SocketErrorKind::kConnectionReset: return WSAECONNRESET;
  }
  return WSAEINVAL;
}

// Winsock has a single would-block number, so every kind compares against one value.
bool IsSocketError(int32_t code, SocketErrorKind kind) { return code == SocketErrorNumber(kind); }

// Under the lock, repeated starts call WSAStartup only once. WSAStartup returns its error instead
// of setting WSAGetLastError, so the status is stored directly.
bool StartSockets() {
  const std::lock_guard<std::mutex> lock(Os().socketLibraryLock);
  if (Os().socketLibraryStarted) return true;
  WSADATA data;
  const int status = WSAStartup(MAKEWORD(2, 2), &data);
  if (status != 0) {
    lastError = status;
    return false;
  }
  Os().socketLibraryStarted = true;
  return true;
}

// Calls WSACleanup once, however many starts came before it; a stop without a start does nothing.
void StopSockets() {
  const std::lock_guard<std::mutex> lock(Os().socketLibraryLock);
  if (!Os().socketLibraryStarted) return;
  WSACleanup();
  Os().socketLibraryStarted = false;
}

int32_t LastSocketError() { return lastError; }

std::string SocketErrorMessage(int32_t code) { return SystemMessage(static_cast<DWORD>(code)); }

SocketHandle OpenSocket(bool udp) {
  const SOCKET socket = WSASocketW(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, udp ? IPPROTO_UDP : IPPROTO_TCP, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) {
    Fail();
    return kNoSocket;
  }
  // The error of the failed FIONBIO is kept across closesocket, so the caller sees why the socket
  // could not be made non-blocking.
  if (!SetNonBlocking(socket, true)) {
    const int32_t error = lastError;
    closesocket(socket);
    lastError = error;
    return kNoSocket;
  }
  return static_cast<SocketHandle>(socket);
}

bool EnableSocketOption(SocketHandle socket, SocketOption option) {
  const BOOL on = TRUE;
  const int name = option == SocketOption::kReuseAddress ? SO_REUSEADDR : SO_BROADCAST;
  return setsockopt(Native(socket), SOL_SOCKET, name, reinterpret_cast<const char*>(&on), sizeof on) == 0 || Fail();
}

bool BindSocket(SocketHandle socket, const Ipv4Endpoint& local) {
  const sockaddr_in address = MakeAddress(local);
  return bind(Native(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || Fail();
}

bool LocalEndpoint(SocketHandle socket, Ipv4Endpoint* local) {
  sockaddr_in address{};
  int length = sizeof address;
  if (getsockname(Native(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) return Fail();
  *local = EndpointOf(address);
  return true;
}

bool ListenOnSocket(SocketHandle socket, int backlog) { return listen(Native(socket), backlog) == 0 || Fail(); }

// accept takes no flags, so the accepted socket is made non-inheritable and non-blocking
// afterwards, as OpenSocket makes its sockets. If that fails, the socket is closed and *peer is
// left untouched.
SocketHandle AcceptOnSocket(SocketHandle socket, Ipv4Endpoint* peer) {
  sockaddr_in address{};
  int length = sizeof address;
  const SOCKET accepted = accept(Native(socket), reinterpret_cast<sockaddr*>(&address), &length);
  if (accepted == INVALID_SOCKET) {
    Fail();
    return kNoSocket;
  }
  SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0);
  if (!SetNonBlocking(accepted, true)) {
    const int32_t error = lastError;
    closesocket(accepted);
    lastError = error;
    return kNoSocket;
  }
  *peer = EndpointOf(address);
  return static_cast<SocketHandle>(accepted);
}

// A non-blocking connect reports WSAEWOULDBLOCK on Windows, so that counts as pending, along with
// WSAEINPROGRESS and WSAEINTR. True with *pending false means the socket connected at once.
bool StartConnect(SocketHandle socket, const Ipv4Endpoint& to, bool* pending) {
  const sockaddr_in address = MakeAddress(to);
  *pending = false;
  if (connect(Native(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  lastError = WSAGetLastError();
  *pending = lastError == WSAEWOULDBLOCK || lastError == WSAEINPROGRESS || lastError == WSAEINTR;
  return *pending;
}

// SO_ERROR is 0 once the connection has succeeded, and otherwise holds its error. A failed
// getsockopt returns Winsock's error instead and leaves LastSocketError as it was.
int32_t ConnectOutcome(SocketHandle socket) {
  int error = 0;
  int length = sizeof error;
  if (getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    error = WSAGetLastError();
  }
  return error;
}

int64_t SendOnSocket(SocketHandle socket, const void* bytes, size_t count, const Ipv4Endpoint* to) {
  int n;
  if (to != nullptr) {
    const sockaddr_in address = MakeAddress(*to);
    n = sendto(Native(socket), static_cast<const char*>(bytes), Length(count), 0,
               reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } else {
    n = send(Native(socket), static_cast<const char*>(bytes), Length(count), 0);
  }
  // SOCKET_ERROR becomes -1 with Winsock's error recorded; otherwise the result is the number of
  // bytes sent, at most INT_MAX.
  if (n == SOCKET_ERROR) {
    Fail();
    return -1;
  }
  return n;
}

int64_t ReceiveOnSocket(SocketHandle socket, void* destination, size_t count, Ipv4Endpoint* from) {
  sockaddr_in sender{};
  int length = sizeof sender;
  int n = from != nullptr ? recvfrom(Native(socket), static_cast<char*>(destination), Length(count), 0,
                                     reinterpret_cast<sockaddr*>(&sender), &length)
                          : recv(Native(socket), static_cast<char*>(destination), Length(count), 0);
  // A datagram larger than the room fills the room and is reported as an error here; the runtime
  // takes it as the cut datagram that POSIX systems return.
  if (n == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE) n = Length(count);
  if (n == SOCKET_ERROR) {
    Fail();
    return -1;
  }
  // *from is written whenever n is not an error, the cut-datagram case included.
  if (from != nullptr) *from = EndpointOf(sender);
  return n;
}

// Returns 0 on timeout, -1 only for WSAEINTR, and 1 otherwise; Winsock ignores select's first
// argument.
int WaitOnSocket(SocketHandle socket, SocketWait wait, int waitMs) {
  fd_set ready, failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(Native(socket), &ready);
  FD_SET(Native(socket), &failed);  // a connection that failed shows here, not as writable
  // Splits waitMs into seconds and microseconds: 2500 becomes 2 seconds and 500000 microseconds.
  timeval limit{waitMs / 1000, (waitMs % 1000) * 1000};
  // The one set serves as the read set or the write set, whichever the wait asks for; the failed
  // set is passed either way.
  const int count = select(0, wait == SocketWait::kReadable ? &ready : nullptr,
                           wait == SocketWait::kWritable ? &ready : nullptr, &failed, &limit);
  if (count == SOCKET_ERROR && WSAGetLastError() == WSAEINTR) return -1;
  return count == 0 ? 0 : 1;
}

bool SetSocketBlockingMode(SocketHandle socket, bool blocking) { return SetNonBlocking(Native(socket), !blocking); }

// With linger off, closesocket returns at once, while queued data still goes out after the orderly
// shutdown of both directions.
bool CloseSocket(SocketHandle socket) {
  const linger off{0, 0};
  setsockopt(Native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off), sizeof off);
  shutdown(Native(socket), SD_BOTH);
  return closesocket(Native(socket)) == 0 || Fail();
}

// With linger on and a zero time, closesocket drops unsent data and resets the connection, so the
// peer sees WSAECONNRESET.
bool ResetSocket(SocketHandle socket) {
  const linger abort{1, 0};
  setsockopt(Native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
  return closesocket(Native(socket)) == 0 || Fail();
}

// A failed start makes the parse fail too, with the start's error in LastSocketError.
bool ParseIpv4(const char* text, uint32_t* address) {
  // The conversion is Winsock's, like every call here.
  return StartSockets() && ParseDottedIpv4(text, address);
}

// Only the first answer is used. An empty answer, WSAHOST_NOT_FOUND and WSANO_DATA all become
// kHostNotFound; any other status is returned as it is.
HostAddress LookUpHostIpv4(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int status = getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (status != 0 || list == nullptr) {
    const bool noAddress = status == 0 || status == WSAHOST_NOT_FOUND || status == WSANO_DATA;
    return {0, noAddress ? kHostNotFound : status};
  }
  const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(list);
  return {address, 0};
}

// Starts with 16 KiB. On ERROR_BUFFER_OVERFLOW the call writes the size it needs into size, and
// the loop grows the buffer and tries again, up to three attempts in all. Any other final status
// gives an empty list.
std::vector<uint32_t> LocalIpv4Addresses() {
  std::vector<uint32_t> addresses;
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG status = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    status =
        GetAdaptersAddresses(AF_INET, kFlags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (status != NO_ERROR) return addresses;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
       adapter = adapter->Next) {
    for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      // Only IPv4 unicast addresses are kept, in host order, adapter by adapter.
      if (address == nullptr || address->sa_family != AF_INET) continue;
      addresses.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
    }
  }
  return addresses;
}

}  // namespace kvn::platform
