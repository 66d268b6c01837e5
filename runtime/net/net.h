/// The network: the HTTP/1.0 client with URL encoding, and the scripts' IPv4 TCP and UDP sockets.
#pragma once

#include <cstdint>

#include "runtime/values/values.h"

namespace kvn {

// ---- HTTP ----------------------------------------------------------------------------------------
// One GET over a fresh TCP connection, the response body saved to a file (HttpDownload) or returned
// as text (HttpGetText). Failures set the sockets' last error (SocketErrorText), never LastError.

// How long a call can take. The time-out argument (ms; 0 or less, or above 30000, means 30000)
// bounds the connection set-up and every silence after it: the call fails when the server takes no
// request byte or sends no response byte for that long. Beyond that, the exchange from the start of
// the connection fails when it lasts longer than maxDurationMs or when the response (headers and
// body) grows beyond maxBytes. So a call returns within the host name lookup + maxDurationMs,
// whatever the server does; a close request (the window's, SIGINT or SIGTERM) fails it within a
// tenth of a second. The host name lookup is the system resolver's.
/// The longest time and the most bytes an HTTP exchange may take.
struct HttpResponseLimits {
  int32_t maxDurationMs = 60000;         ///< the longest the whole exchange may take
  int64_t maxBytes = int64_t{64} << 20;  ///< the most bytes the response (headers and body) may have
};

// Sends "GET <path> HTTP/1.0" with the headers Host, Accept: */* and User-Agent: Kelvane to the
// host's first IPv4 address at the port (0 means 80) and reads the response to its end: the length
// a Content-Length header gives, else the peer's close. The body (everything after the empty line
// that ends the headers; nothing when there is none) goes to the file, which is created anew before
// connecting and keeps what arrived when the call fails. The status code does not change the result
// (HttpLastStatus tells it). 1 on success, 0 on failure; a file name beginning with "mem://", and a
// host or path holding CR or LF, fail at once.
/// Saves the body of an HTTP/1.0 GET to a file: 1 on success, 0 on failure (the sockets' last error set).
int32_t HttpDownload(const RtString& host, const RtString& path, double port, const RtString& fileName,
                     double timeoutMs, const HttpResponseLimits& limits = {});

// The same exchange, returning the first maxLength bytes of the body cut at the first zero byte; ""
// on failure. The call ends as soon as maxLength body bytes have arrived.
/// The first maxLength bytes of the body of an HTTP/1.0 GET; "" on failure (the sockets' last error set).
RtString HttpGetText(const RtString& host, const RtString& path, double port, double maxLength, double timeoutMs,
                     const HttpResponseLimits& limits = {});

// The status line is the answer's first line, "HTTP/1.0 200 OK" or the like; its code is kept even
// when the exchange fails after it. An answer without one (or no answer at all, or a call refused
// before connecting) gives 0.
/// The status code of the last HttpDownload's or HttpGetText's answer (200, 404, 503, ...); 0 when it had none.
int32_t HttpLastStatus();

// Letters and digits unchanged; other bytes below 128 as "%xx" (lower-case hex); bytes of 128 and
// more as the percent-encoded two UTF-8 bytes of that Latin-1 character (é becomes %c3%a9).
/// The text percent-encoded for a query string (Latin-1 bytes as their UTF-8 form).
RtString UrlEncode(const RtString& text);

// ---- Sockets -------------------------------------------------------------------------------------
// Slot numbers 0 to 1023 of one table shared by the whole program, with the socket library's
// start-up count and last error.

/// The number of socket slots: 0 to 1023.
inline constexpr int32_t kSocketSlotCount = 1024;

// Error codes of the socket layer's own, beside the operating system's error numbers.
inline constexpr int32_t kSocketErrorTableFull = 8;     ///< no free slot for a new socket
inline constexpr int32_t kSocketErrorTimedOut = 10036;  ///< a connect or a bounded wait timed out

/// Connect time-outs of 0 or less (and anything not a number) or above this become this.
inline constexpr int32_t kLongestConnectTimeoutMs = 30000;
/// SendOnSocket gives up when the peer takes no byte for this long (its result is then -1).
inline constexpr int32_t kSendStallLimitMs = 30000;
/// ReceiveOnSocket reads at most this many bytes per call, whatever maximum the script asks for.
inline constexpr int32_t kLargestReceive = 65536;

// Slot numbers are truncated toward zero; numbers outside 0..1023 are refused like a free slot (the
// operation's failure result, last error the system's bad-handle number). Addresses are IPv4 addresses as numbers in
// host order (127.0.0.1 is 2130706433); negative numbers are taken as their 32-bit two's-complement form. Ports keep
// their low 16 bits. Error numbers are the operating system's.

/// Starts the system's socket library and raises the start-up count: 1, or 0 when it cannot start.
int32_t SocketStartup();
/// Lowers the start-up count; at zero every socket is closed.
void SocketCleanup();
// A TCP socket with address reuse, bound to every local address at the port, listening with a
// backlog of 10. Slot or -1.
/// A TCP socket listening at the port on every local address: its slot, or -1 (last error set).
int32_t ListenTcp(double port);
// The next waiting connection of a listening slot in a new slot, or -1 (also while none waits). The
// peer's address goes to peerAddress. A UDP slot gives -1 with the last error 0.
/// A waiting connection of a listening slot in a new slot, its peer in peerAddress; -1 when none waits or on failure.
int32_t AcceptTcp(double listeningSlot, double& peerAddress);
/// A TCP socket connected to the host and port within the time-out: its slot, or -1 (last error set).
int32_t ConnectTcp(const RtString& host, double port, double timeoutMs);
/// A UDP socket with broadcast, bound to the port unless it is 0: its slot, or -1 (last error set).
int32_t OpenUdp(double port);
/// Sends the whole text on a TCP slot: the bytes sent, or -1 (last error set; always on a UDP slot).
int32_t SendOnSocket(double slot, const RtString& text);
/// Sends the text as one datagram to the address and port: the bytes sent, or -1 (last error set).
int32_t SendUdp(double slot, const RtString& text, double address, double port);
// One receive of at most maxSize bytes (and at most kLargestReceive): the count read (text holds
// them), 0 when the peer closed or reset the connection, -2 when nothing is waiting, -1 on any other
// error. text is "" unless bytes were read. On UDP the sender's address and port go into the slot.
/// One receive into text: bytes read, 0 when the peer closed, -2 when nothing waits, -1 on failure (last error set).
int32_t ReceiveOnSocket(double slot, RtString& text, double maxSize);
/// Closes the slot's socket and frees the slot: 1 when it closed without error, else 0.
int32_t CloseSocketSlot(double slot);
/// Makes the slot's socket blocking (flag != 0) or not; returns the last error code (0 on success).
int32_t SetSocketBlocking(double slot, double flag);
/// The address kept in the slot (its TCP peer or last UDP sender); 0 for a free slot.
double PeerAddress(double slot);
/// The port kept in the slot; 0 for a free slot.
int32_t PeerPort(double slot);
// The host's first IPv4 address, or -1 (a lookup without answer ends timed out after 10 s). An empty
// name means this machine.
/// The host's first IPv4 address as a number ("" is this machine), or -1 (last error set; timed out after 10 s).
double ResolveHost(const RtString& host);
/// An IPv4 address number as "a.b.c.d", the highest byte first.
RtString IpToText(double address);
/// This machine's IPv4 addresses other than 127.0.0.1, separated by "|"; "" when there are none.
RtString LocalIpList();
/// "<code> <message>" for the sockets' last error; "" when there is no message for the code.
RtString SocketErrorText();

}  // namespace kvn
