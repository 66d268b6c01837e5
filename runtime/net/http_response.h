// The receiving half of an HTTP exchange, free of sockets: it takes the bytes of each read, finds
// the status code, the end of the headers and the Content-Length across read boundaries, and hands the body to a
// writer and to a text buffer of fixed room. The HTTP client feeds it from the connection, the fuzz
// target from its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kvn {

class HttpResponseReceiver {
 public:
  // Takes body bytes; returns 0, or an error number that fails the exchange.
  using BodyWriter = std::function<int32_t(const char* bytes, size_t count)>;

  enum class Outcome { kNeedMore, kComplete, kFailed };

  // writeBody may be empty, text may be null (then textRoom is unused). The exchange fails once more
  // than maxBytes have been received, headers included.
  HttpResponseReceiver(BodyWriter writeBody, std::string* text, size_t textRoom, int64_t maxBytes);

  // One read's bytes. The headers end where two LF follow each other with nothing but CR between
  // them; the bytes after the second LF are body. kComplete once the text buffer is full, or once
  // the body has the length that a Content-Length header gave (bytes beyond it are dropped); without
  // one the body lasts until the peer closes.
  Outcome Take(const char* bytes, size_t count);

  bool headersDone() const { return headersDone_; }
  // The code of the status line ("HTTP/1.0 503 ..." gives 503) once the first line has ended; 0
  // when that line is no status line, or before it has ended.
  int32_t status() const { return status_; }
  // The error number behind kFailed.
  int32_t error() const { return error_; }

 private:
  BodyWriter writeBody_;
  std::string* text_;
  size_t textRoom_;
  int64_t maxBytes_;
  void HeaderLineEnded();

  int64_t received_ = 0;
  int lineFeeds_ = 0;  // LF seen since the last byte that was neither CR nor LF
  bool headersDone_ = false;
  std::string headerLine_;  // the header line so far, cut one byte beyond its room
  bool firstLineEnded_ = false;
  int32_t status_ = 0;
  int64_t contentLength_ = -1;  // -1: none given (or given twice differently)
  bool lengthSeen_ = false;
  int64_t bodyReceived_ = 0;
  int32_t error_ = 0;
};

}  // namespace kvn
