// IPv4 sockets on POSIX: BSD sockets, poll, getaddrinfo and getifaddrs; errors are errno values.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "runtime/platform/os_sockets.h"
#include "runtime/platform/socket_address.h"

namespace kvn::platform {
namespace {

// Holds the errno of the last failure. It is kept per thread, like errno itself, so later library
// calls cannot overwrite it.
thread_local int32_t lastError = 0;

int Descriptor(SocketHandle socket) { return static_cast<int>(socket); }

// Records errno and returns false, so each call can be written as the call succeeding or Fail().
bool Fail() {
  lastError = errno;
  return false;
}

}  // namespace

int32_t SocketErrorNumber(SocketErrorKind kind) {
  switch (kind) {
    case SocketErrorKind::kBadHandle: return EBADF;
    case SocketErrorKind::kInvalidArgument: return EINVAL;
    case SocketErrorKind::kNeedsAddress: return EDESTADDRREQ;
    case SocketErrorKind::kMessageTooLong: return EMSGSIZE;
    case SocketErrorKind::kWouldBlock: return EAGAIN;
    case SocketErrorKind::kInProgress: return EINPROGRESS;
    case SocketErrorKind::kInterrupted: return EINTR;
    case SocketErrorKind::kConnectionReset: return ECONNRESET;
  }
  return EINVAL;
}

// EAGAIN and EWOULDBLOCK can be distinct numbers, and either one means the call would block.
bool IsSocketError(int32_t code, SocketErrorKind kind) {
  if (kind == SocketErrorKind::kWouldBlock) return code == EAGAIN || code == EWOULDBLOCK;
  return code == SocketErrorNumber(kind);
}

bool StartSockets() { return true; }

void StopSockets() {}

int32_t LastSocketError() { return lastError; }

// A number the C library does not know gives a null description, and so an empty string.
std::string SocketErrorMessage(int32_t code) {
  const char* message = ::strerrordesc_np(code);
  return message == nullptr ? std::string() : std::string(message);
}

// The socket is non-blocking and close-on-exec from its creation, set in one call, so a fork and
// exec on another thread cannot inherit it in between.
SocketHandle OpenSocket(bool udp) {
  const int handle = ::socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (handle < 0) Fail();
  return handle < 0 ? kNoSocket : handle;
}

bool EnableSocketOption(SocketHandle socket, SocketOption option) {
  const int on = 1;
  const int name = option == SocketOption::kReuseAddress ? SO_REUSEADDR : SO_BROADCAST;
  return ::setsockopt(Descriptor(socket), SOL_SOCKET, name, &on, sizeof on) == 0 || Fail();
}

bool BindSocket(SocketHandle socket, const Ipv4Endpoint& local) {
  const sockaddr_in address = MakeAddress(local);
  return ::bind(Descriptor(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || Fail();
}

// Reads the bound address, such as the port the system picked after a bind to port 0.
bool LocalEndpoint(SocketHandle socket, Ipv4Endpoint* local) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(Descriptor(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) return Fail();
  *local = EndpointOf(address);
  return true;
}

bool ListenOnSocket(SocketHandle socket, int backlog) { return ::listen(Descriptor(socket), backlog) == 0 || Fail(); }

// accept4 gives the new socket the same flags that OpenSocket sets; *peer is written only on
// success.
SocketHandle AcceptOnSocket(SocketHandle socket, Ipv4Endpoint* peer) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  const int handle =
      ::accept4(Descriptor(socket), reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (handle < 0) {
    Fail();
    return kNoSocket;
  }
  *peer = EndpointOf(address);
  return handle;
}

// True with *pending false means the socket connected at once. True with *pending true means
// EINPROGRESS or EINTR: the connection goes on, and its result is read later with ConnectOutcome.
// False means it failed, with the reason in LastSocketError.
bool StartConnect(SocketHandle socket, const Ipv4Endpoint& to, bool* pending) {
  const sockaddr_in address = MakeAddress(to);
  *pending = false;
  if (::connect(Descriptor(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  lastError = errno;
  *pending = lastError == EINPROGRESS || lastError == EINTR;
  return *pending;
}

// SO_ERROR is 0 once the connection has succeeded, and otherwise holds its error. If getsockopt
// itself fails, its own errno is returned instead, and LastSocketError is not touched.
int32_t ConnectOutcome(SocketHandle socket) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(Descriptor(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  return error;
}

// MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of raising SIGPIPE,
// which by default ends the process.
int64_t SendOnSocket(SocketHandle socket, const void* bytes, size_t count, const Ipv4Endpoint* to) {
  ssize_t n;
  if (to != nullptr) {
    const sockaddr_in address = MakeAddress(*to);
    n = ::sendto(Descriptor(socket), bytes, count, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                 sizeof address);
  } else {
    n = ::send(Descriptor(socket), bytes, count, MSG_NOSIGNAL);
  }
  if (n < 0) Fail();
  return n;
}

// *from is written only when something arrived.
int64_t ReceiveOnSocket(SocketHandle socket, void* destination, size_t count, Ipv4Endpoint* from) {
  ssize_t n;
  if (from != nullptr) {
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    n = ::recvfrom(Descriptor(socket), destination, count, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (n >= 0) *from = EndpointOf(sender);
  } else {
    n = ::recv(Descriptor(socket), destination, count, 0);
  }
  if (n < 0) Fail();
  return n;
}

// Returns 0 on timeout, -1 only for EINTR, and 1 otherwise, a failure of poll included.
int WaitOnSocket(SocketHandle socket, SocketWait wait, int waitMs) {
  pollfd entry{Descriptor(socket), static_cast<short>(wait == SocketWait::kReadable ? POLLIN : POLLOUT), 0};
  const int ready = ::poll(&entry, 1, waitMs);
  if (ready < 0 && errno == EINTR) return -1;
  return ready == 0 ? 0 : 1;
}

// If F_GETFL fails, F_SETFL never runs and Fail records F_GETFL's errno; all other flags keep
// their values.
bool SetSocketBlockingMode(SocketHandle socket, bool blocking) {
  const int flags = ::fcntl(Descriptor(socket), F_GETFL);
  const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return (flags >= 0 && ::fcntl(Descriptor(socket), F_SETFL, wanted) == 0) || Fail();
}

// With linger off, close returns at once, while queued data still goes out after the shutdown's
// orderly end.
bool CloseSocket(SocketHandle socket) {
  const linger off{0, 0};
  ::setsockopt(Descriptor(socket), SOL_SOCKET, SO_LINGER, &off, sizeof off);
  ::shutdown(Descriptor(socket), SHUT_RDWR);
  return ::close(Descriptor(socket)) == 0 || Fail();
}

// With linger on and a zero time, close drops unsent data and resets the connection, so the peer
// sees ECONNRESET.
bool ResetSocket(SocketHandle socket) {
  const linger abort{1, 0};
  ::setsockopt(Descriptor(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  return ::close(Descriptor(socket)) == 0 || Fail();
}

bool ParseIpv4(const char* text, uint32_t* address) { return ParseDottedIpv4(text, address); }

// Only the first answer is used; the SOCK_STREAM hint avoids one entry per socket type. EAI_SYSTEM
// returns errno, and any other failure returns kHostNotFound.
HostAddress LookUpHostIpv4(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (status != 0 || list == nullptr) return {0, status == EAI_SYSTEM ? errno : kHostNotFound};
  const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(list);
  return {address, 0};
}

// Entries with no address, or with an address that is not IPv4, are skipped; a failed getifaddrs
// gives an empty list.
std::vector<uint32_t> LocalIpv4Addresses() {
  std::vector<uint32_t> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    addresses.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr));
  }
  ::freeifaddrs(list);
  return addresses;
}

}  // namespace kvn::platform
