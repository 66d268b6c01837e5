// Sockets in the browser: a page has no IPv4 sockets and no name look-up of its own, so every socket
// fails at its creation with EAFNOSUPPORT, and so does a look-up; no handle can exist, so the calls on
// one report a bad handle. Nothing waits. Errors are the errno values of the POSIX build.
#include <arpa/inet.h>
#include <errno.h>

#include <cstring>

#include "runtime/platform/os_sockets.h"

namespace kvn::platform {
namespace {

constexpr int32_t kNoSocketsHere = EAFNOSUPPORT;

thread_local int32_t lastError = 0;

bool Fail(int32_t code) {
  lastError = code;
  return false;
}

bool NoHandle() { return Fail(EBADF); }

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

bool IsSocketError(int32_t code, SocketErrorKind kind) {
  if (kind == SocketErrorKind::kWouldBlock) return code == EAGAIN || code == EWOULDBLOCK;
  return code == SocketErrorNumber(kind);
}

bool StartSockets() { return true; }

void StopSockets() {}

int32_t LastSocketError() { return lastError; }

std::string SocketErrorMessage(int32_t code) {
  const char* message = std::strerror(code);
  return message == nullptr ? std::string() : std::string(message);
}

SocketHandle OpenSocket(bool /*udp*/) {
  Fail(kNoSocketsHere);
  return kNoSocket;
}

bool EnableSocketOption(SocketHandle, SocketOption) { return NoHandle(); }

bool BindSocket(SocketHandle, const Ipv4Endpoint&) { return NoHandle(); }

bool LocalEndpoint(SocketHandle, Ipv4Endpoint*) { return NoHandle(); }

bool ListenOnSocket(SocketHandle, int) { return NoHandle(); }

SocketHandle AcceptOnSocket(SocketHandle, Ipv4Endpoint*) {
  NoHandle();
  return kNoSocket;
}

bool StartConnect(SocketHandle, const Ipv4Endpoint&, bool* pending) {
  *pending = false;
  return NoHandle();
}

int32_t ConnectOutcome(SocketHandle) { return EBADF; }

int64_t SendOnSocket(SocketHandle, const void*, size_t, const Ipv4Endpoint*) {
  NoHandle();
  return -1;
}

int64_t ReceiveOnSocket(SocketHandle, void*, size_t, Ipv4Endpoint*) {
  NoHandle();
  return -1;
}

// Ready at once: the next call on the handle reports the error.
int WaitOnSocket(SocketHandle, SocketWait, int) { return 1; }

bool SetSocketBlockingMode(SocketHandle, bool) { return NoHandle(); }

bool CloseSocket(SocketHandle) { return NoHandle(); }

bool ResetSocket(SocketHandle) { return NoHandle(); }

bool ParseIpv4(const char* text, uint32_t* address) {
  in_addr numeric{};
  if (::inet_pton(AF_INET, text, &numeric) != 1) return false;
  *address = ntohl(numeric.s_addr);
  return true;
}

HostAddress LookUpHostIpv4(const std::string& /*host*/) { return {0, kNoSocketsHere}; }

std::vector<uint32_t> LocalIpv4Addresses() { return {}; }

}  // namespace kvn::platform
