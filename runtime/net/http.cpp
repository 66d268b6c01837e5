// HttpDownload, HttpGetText and UrlEncode: the request text, the bounded send and receive loops
// over one non-blocking connection, and the output file made anew with POSIX calls.
#include "runtime/net/http.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/net/http_response.h"
#include "runtime/net/sockets.h"

namespace kvn {

namespace {

constexpr uint16_t kDefaultHttpPort = 80;
constexpr size_t kReadSize = 1023;

using Clock = std::chrono::steady_clock;

// The end of the whole exchange and the longest silence allowed before it.
struct ExchangeBounds {
  Clock::time_point deadline;
  int32_t silenceMs;

  // The longest the next step may take: the silence limit, cut to what is left of the whole (ms).
  int32_t Left() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int32_t>(std::clamp<int64_t>(left, 0, silenceMs));
  }

  // Waits for the events within both bounds; false when either has passed.
  bool Wait(int handle, short events) const {
    const int32_t left = Left();
    return left > 0 && WaitForSocket(handle, events, left);
  }
};

bool Fail(int32_t code) {
  SetSocketLastError(code);
  return false;
}

std::string RequestText(std::string_view host, std::string_view path) {
  std::string request;
  request.append("GET ").append(path).append(" HTTP/1.0\r\nHost:").append(host);
  request.append("\r\nAccept: */*\r\nUser-Agent: Kelvane\r\n\r\n");
  return request;
}

// Reads until the peer closes or resets the connection, or the receiver has all it wants.
bool ReceiveResponse(int handle, HttpResponseReceiver& receiver, const ExchangeBounds& bounds) {
  char buffer[kReadSize];
  for (;;) {
    const ssize_t n = ::recv(handle, buffer, sizeof buffer, 0);
    if (n > 0) {
      switch (receiver.Take(buffer, static_cast<size_t>(n))) {
        case HttpResponseReceiver::Outcome::kComplete: return true;
        case HttpResponseReceiver::Outcome::kFailed: return Fail(receiver.error());
        case HttpResponseReceiver::Outcome::kNeedMore: continue;
      }
    }
    if (n == 0 || errno == ECONNRESET) return true;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!bounds.Wait(handle, POLLIN)) return Fail(kSocketErrorTimedOut);
    } else if (errno != EINTR) {
      return Fail(errno);
    }
  }
}

// The procedure both calls share, from resolving the host to closing the connection.
bool Exchange(const RtString& host, const RtString& path, double port, double timeoutMs,
              const HttpResponseLimits& limits, HttpResponseReceiver& receiver) {
  const std::string_view hostText(host.c_str());
  const std::string_view pathText(path.c_str());
  // A line break would let the caller's text add lines of its own to the request.
  if (hostText.find_first_of("\r\n") != std::string_view::npos ||
      pathText.find_first_of("\r\n") != std::string_view::npos) {
    return Fail(EINVAL);
  }
  const int32_t timeout = NormaliseConnectTimeout(timeoutMs);
  const ExchangeBounds bounds{Clock::now() + std::chrono::milliseconds(limits.maxDurationMs), timeout};
  uint32_t address = 0;
  if (!ResolveIpv4(host.c_str(), address, bounds.Left())) return false;
  const uint16_t portNumber = PortNumber(port) != 0 ? PortNumber(port) : kDefaultHttpPort;
  const int handle = ConnectWithTimeout(address, portNumber, bounds.Left());
  if (handle < 0) return false;
  const std::string request = RequestText(hostText, pathText);
  const bool ok =
      SendWhole(handle, request.data(), request.size(), nullptr, [&] { return bounds.Wait(handle, POLLOUT); }) >= 0 &&
      ReceiveResponse(handle, receiver, bounds);
  CloseSocketHandle(handle);
  if (ok) SetSocketLastError(0);
  return ok;
}

// Deletes what has the name (a directory only when it is empty) and creates a new empty file.
int CreateFileAnew(const char* name) {
  struct stat status;
  if (::lstat(name, &status) == 0) {
    // A failure here shows as the creation's failure below.
    if (S_ISDIR(status.st_mode)) {
      ::rmdir(name);
    } else {
      ::unlink(name);
    }
  }
  return ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int32_t WriteAll(int file, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(file, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int32_t HttpDownload(const RtString& host, const RtString& path, double port, const RtString& fileName,
                     double timeoutMs, const HttpResponseLimits& limits) {
  if (std::strncmp(fileName.c_str(), "mem://", 6) == 0) return Fail(EINVAL);
  const int file = CreateFileAnew(fileName.c_str());
  if (file < 0) return Fail(errno);
  HttpResponseReceiver receiver([file](const char* bytes, size_t count) { return WriteAll(file, bytes, count); },
                                nullptr, 0, limits.maxBytes);
  const bool ok = Exchange(host, path, port, timeoutMs, limits, receiver);
  if (::close(file) != 0) return Fail(errno);
  return ok ? 1 : 0;
}

RtString HttpGetText(const RtString& host, const RtString& path, double port, double maxLength, double timeoutMs,
                     const HttpResponseLimits& limits) {
  constexpr double kLongestText = UINT32_MAX - 1;
  const size_t room = maxLength >= 1 ? static_cast<size_t>(std::min(maxLength, kLongestText)) : 0;
  std::string text;
  HttpResponseReceiver receiver(nullptr, &text, room, limits.maxBytes);
  if (!Exchange(host, path, port, timeoutMs, limits, receiver)) return RtString();
  return RtString(text.c_str());
}

RtString UrlEncode(const RtString& text) {
  RtString encoded;
  char escape[7];
  for (uint32_t i = 0; i < text.length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text.data[i]);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
      encoded += static_cast<char>(byte);
    } else if (byte < 128) {
      std::snprintf(escape, sizeof escape, "%%%02x", byte);
      encoded += escape;
    } else {
      std::snprintf(escape, sizeof escape, "%%%02x%%%02x", byte <= 0xBF ? 0xC2 : 0xC3, (byte & 0x3F) | 0x80);
      encoded += escape;
    }
  }
  return encoded;
}

}  // namespace kvn
