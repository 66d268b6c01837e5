// HttpDownload, HttpGetText and UrlEncode: the request text, the bounded send and receive loops
// over one non-blocking connection, and the output file made anew.
#include "runtime/net/http.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/net/http_response.h"
#include "runtime/net/net_state.h"
#include "runtime/net/sockets.h"
#include "runtime/platform/os_files.h"
#include "runtime/platform/os_sockets.h"

namespace kvn {

namespace {

constexpr uint16_t kDefaultHttpPort = 80;
constexpr size_t kReadSize = 1023;

using Clock = std::chrono::steady_clock;
using platform::SocketErrorKind;
using platform::SocketHandle;
using platform::SocketWait;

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
  bool Wait(SocketHandle handle, SocketWait wait) const {
    const int32_t left = Left();
    return left > 0 && WaitForSocket(handle, wait, left);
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
bool ReceiveResponse(SocketHandle handle, HttpResponseReceiver& receiver, const ExchangeBounds& bounds) {
  char buffer[kReadSize];
  for (;;) {
    const int64_t n = platform::ReceiveOnSocket(handle, buffer, sizeof buffer, nullptr);
    if (n > 0) {
      switch (receiver.Take(buffer, static_cast<size_t>(n))) {
        case HttpResponseReceiver::Outcome::kComplete: return true;
        case HttpResponseReceiver::Outcome::kFailed: return Fail(receiver.error());
        case HttpResponseReceiver::Outcome::kNeedMore: continue;
      }
    }
    const int32_t error = n == 0 ? 0 : platform::LastSocketError();
    if (n == 0 || platform::IsSocketError(error, SocketErrorKind::kConnectionReset)) return true;
    if (platform::IsSocketError(error, SocketErrorKind::kWouldBlock)) {
      if (!bounds.Wait(handle, SocketWait::kReadable)) return Fail(kSocketErrorTimedOut);
    } else if (!platform::IsSocketError(error, SocketErrorKind::kInterrupted)) {
      return Fail(error);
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
    return Fail(platform::SocketErrorNumber(SocketErrorKind::kInvalidArgument));
  }
  const int32_t timeout = NormaliseConnectTimeout(timeoutMs);
  const ExchangeBounds bounds{Clock::now() + std::chrono::milliseconds(limits.maxDurationMs), timeout};
  uint32_t address = 0;
  if (!ResolveIpv4(host.c_str(), address, bounds.Left())) return false;
  const uint16_t portNumber = PortNumber(port) != 0 ? PortNumber(port) : kDefaultHttpPort;
  const SocketHandle handle = ConnectWithTimeout(address, portNumber, bounds.Left());
  if (handle == platform::kNoSocket) return false;
  const std::string request = RequestText(hostText, pathText);
  const bool ok = SendWhole(handle, request.data(), request.size(), nullptr,
                            [&] { return bounds.Wait(handle, SocketWait::kWritable); }) >= 0 &&
                  ReceiveResponse(handle, receiver, bounds);
  CloseSocketHandle(handle);
  if (ok) SetSocketLastError(0);
  return ok;
}

// Deletes what has the name (a directory only when it is empty) and creates a new empty file.
platform::FileHandle CreateFileAnew(const std::string& name) {
  platform::PathInfo status;
  if (platform::QueryPathNoFollow(name, &status)) {
    // A failure here shows as the creation's failure below.
    if (status.isDirectory) {
      platform::RemoveFolder(name);
    } else {
      platform::RemoveFileName(name);
    }
  }
  return platform::OpenFile(
      name, platform::kOpenRead | platform::kOpenWrite | platform::kOpenCreateNew | platform::kOpenNoFollow);
}

int32_t WriteAll(platform::FileHandle file, const char* bytes, size_t count) {
  return platform::WriteFile(file, bytes, count) ? 0 : platform::LastFileError();
}

}  // namespace

int32_t HttpDownload(const RtString& host, const RtString& path, double port, const RtString& fileName,
                     double timeoutMs, const HttpResponseLimits& limits) {
  Net().httpLastStatus = 0;
  if (std::strncmp(fileName.c_str(), "mem://", 6) == 0) {
    return Fail(platform::SocketErrorNumber(SocketErrorKind::kInvalidArgument));
  }
  const platform::FileHandle file = CreateFileAnew(fileName.c_str());
  if (file == platform::kNoFile) return Fail(platform::LastFileError());
  HttpResponseReceiver receiver([file](const char* bytes, size_t count) { return WriteAll(file, bytes, count); },
                                nullptr, 0, limits.maxBytes);
  const bool ok = Exchange(host, path, port, timeoutMs, limits, receiver);
  Net().httpLastStatus = receiver.status();
  if (!platform::CloseFile(file)) return Fail(platform::LastFileError());
  return ok ? 1 : 0;
}

RtString HttpGetText(const RtString& host, const RtString& path, double port, double maxLength, double timeoutMs,
                     const HttpResponseLimits& limits) {
  constexpr double kLongestText = UINT32_MAX - 1;
  const size_t room = maxLength >= 1 ? static_cast<size_t>(std::min(maxLength, kLongestText)) : 0;
  std::string text;
  HttpResponseReceiver receiver(nullptr, &text, room, limits.maxBytes);
  const bool ok = Exchange(host, path, port, timeoutMs, limits, receiver);
  Net().httpLastStatus = receiver.status();
  if (!ok) return RtString();
  return RtString(text.c_str());
}

int32_t HttpLastStatus() { return Net().httpLastStatus; }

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
