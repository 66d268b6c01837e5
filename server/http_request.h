// One HTTP/1.x request head read from the bytes a connection has buffered, its limits enforced
// while the bytes arrive: a head that breaks one is refused before anything past the limit is
// kept, and nothing of a refused head is ever taken for a request.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hiscore {

// The request line with its line end, the header lines with theirs and the blank line.
inline constexpr std::size_t kMaxRequestLine = 8 * 1024;
inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
inline constexpr std::size_t kMaxHeaderLines = 100;
// No path takes a body: a declared one up to this size is read and dropped, a larger one refused.
inline constexpr std::size_t kMaxBody = 4 * 1024;

// What X-Forwarded-For may hold in all: more is refused (431), as no proxy chain is that long.
inline constexpr std::size_t kMaxForwardedFor = 1024;

struct RequestHead {
  std::string method;
  std::string target;  // origin form: a target sent in absolute form is cut to its path and query
  bool http11 = false;
  bool keepAlive = false;  // HTTP/1.1 unless "Connection: close"; HTTP/1.0 only with "keep-alive"
  std::size_t contentLength = 0;
  std::string forwardedFor;  // the X-Forwarded-For lines' values joined by commas, in order
};

class HeadReader {
 public:
  enum class State { NeedMore, Complete, Refused };

  // `buffered` holds the connection's bytes from the head's first byte on: those of the previous
  // call and any that arrived since. Each byte is looked at once.
  State Scan(std::string_view buffered);

  // Valid once Complete; method and target also once the request line was read.
  const RequestHead& head() const { return head_; }
  std::size_t headLength() const { return lineStart_; }
  int refusal() const { return refusal_; }  // the status of a Refused head

  void Reset() { *this = HeadReader(); }

 private:
  State Refuse(int status);
  bool ReadRequestLine(std::string_view line);
  bool ReadHeader(std::string_view line);
  State Finish();

  State state_ = State::NeedMore;
  int refusal_ = 0;
  RequestHead head_;
  std::size_t lineStart_ = 0;
  std::size_t scanned_ = 0;      // bytes already searched for a line end
  std::size_t headerStart_ = 0;  // where the header lines begin; 0 while the request line is read
  std::size_t headerLines_ = 0;
  bool sawContentLength_ = false;
  bool sawTransferEncoding_ = false;
  bool askedClose_ = false;
  bool askedKeepAlive_ = false;
  int hosts_ = 0;
};

}  // namespace hiscore
