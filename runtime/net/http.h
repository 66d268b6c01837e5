// The HTTP/1.0 client: one GET over a fresh TCP connection, the response body saved to a file
// (HttpDownload) or returned as text (HttpGetText), and UrlEncode for query strings. Failures set
// the socket layer's last error (runtime/net/sockets.h), never LastError.
#pragma once

#include <cstdint>

#include "runtime/values/rt_string.h"

namespace kvn {

// How long a call can take. The time-out argument (ms; 0 or less, or above 30000, means 30000)
// bounds the connection set-up and every silence after it: the call fails when the server takes no
// request byte or sends no response byte for that long. Beyond that, the exchange from the start of
// the connection fails when it lasts longer than maxDurationMs or when the response (headers and
// body) grows beyond maxBytes. So a call returns within the host name lookup + maxDurationMs,
// whatever the server does; a close request (the window's, SIGINT or SIGTERM) fails it within a
// tenth of a second. The host name lookup is the system resolver's.
struct HttpResponseLimits {
  int32_t maxDurationMs = 60000;
  int64_t maxBytes = int64_t{64} << 20;
};

// Sends "GET <path> HTTP/1.0" with the headers Host, Accept: */* and User-Agent: Kelvane to the
// host's first IPv4 address at the port (0 means 80) and reads the response to its end: the length
// a Content-Length header gives, else the peer's close. The body
// (everything after the empty line that ends the headers; nothing when there is none) goes to the
// file, which is created anew before connecting and keeps what arrived when the call fails. The
// status is not looked at. 1 on success, 0 on failure; a file name beginning with "mem://", and a
// host or path holding CR or LF, fail at once.
int32_t HttpDownload(const RtString& host, const RtString& path, double port, const RtString& fileName,
                     double timeoutMs, const HttpResponseLimits& limits = {});

// The same exchange, returning the first maxLength bytes of the body cut at the first zero byte; ""
// on failure. The call ends as soon as maxLength body bytes have arrived.
RtString HttpGetText(const RtString& host, const RtString& path, double port, double maxLength, double timeoutMs,
                     const HttpResponseLimits& limits = {});

// Letters and digits unchanged; other bytes below 128 as "%xx" (lower-case hex); bytes of 128 and
// more as the percent-encoded two UTF-8 bytes of that Latin-1 character (é becomes %c3%a9).
RtString UrlEncode(const RtString& text);

}  // namespace kvn
