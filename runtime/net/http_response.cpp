// Header-end scan and body split of an HTTP response, one read at a time.
#include "runtime/net/http_response.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "runtime/platform/os_sockets.h"

namespace kvn {
namespace {

// Room for a header line: a Content-Length line fits many times over; longer lines are not read.
constexpr size_t kHeaderLineRoom = 256;
constexpr int64_t kLongestContentLength = int64_t{1} << 53;

// The value of a "Content-Length:" line (any letter case, blanks around the digits), or -1.
int64_t ContentLengthOf(std::string_view line) {
  constexpr std::string_view kName = "content-length:";
  if (line.size() < kName.size()) return -1;
  for (size_t i = 0; i < kName.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return -1;
  }
  line.remove_prefix(kName.size());
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  if (line.empty()) return -1;
  int64_t value = 0;
  for (const char c : line) {
    if (c < '0' || c > '9' || value > kLongestContentLength / 10) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The code of a status line "HTTP/<digits>.<digits> <three digits>[ <reason>]", or 0.
int32_t StatusCodeOf(std::string_view line) {
  constexpr std::string_view kName = "HTTP/";
  if (line.substr(0, kName.size()) != kName) return 0;
  line.remove_prefix(kName.size());
  const auto digits = [&line] {
    size_t n = 0;
    while (n < line.size() && line[n] >= '0' && line[n] <= '9') ++n;
    line.remove_prefix(n);
    return n;
  };
  if (digits() == 0 || line.empty() || line.front() != '.') return 0;
  line.remove_prefix(1);
  if (digits() == 0 || line.empty() || line.front() != ' ') return 0;
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  const std::string_view code = line.substr(0, 3);
  line.remove_prefix(code.size());
  if (code.size() != 3 || code[0] < '1' || code[0] > '5' || (!line.empty() && line.front() != ' ')) return 0;
  int32_t value = 0;
  for (const char c : code) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

HttpResponseReceiver::HttpResponseReceiver(BodyWriter writeBody, std::string* text, size_t textRoom, int64_t maxBytes)
    : writeBody_(std::move(writeBody)), text_(text), textRoom_(textRoom), maxBytes_(maxBytes) {}

HttpResponseReceiver::Outcome HttpResponseReceiver::Take(const char* bytes, size_t count) {
  received_ += static_cast<int64_t>(count);
  if (received_ > maxBytes_) {
    error_ = platform::SocketErrorNumber(platform::SocketErrorKind::kMessageTooLong);
    return Outcome::kFailed;
  }
  size_t bodyStart = 0;
  if (!headersDone_) {
    while (bodyStart < count && !headersDone_) {
      const char byte = bytes[bodyStart++];
      if (byte == '\n') {
        HeaderLineEnded();
        headersDone_ = ++lineFeeds_ == 2;
      } else if (byte != '\r') {
        lineFeeds_ = 0;
        if (headerLine_.size() <= kHeaderLineRoom) headerLine_ += byte;
      }
    }
    if (!headersDone_) return Outcome::kNeedMore;
  }
  const char* body = bytes + bodyStart;
  size_t bodySize = count - bodyStart;
  if (contentLength_ >= 0) bodySize = static_cast<size_t>(std::min<int64_t>(bodySize, contentLength_ - bodyReceived_));
  bodyReceived_ += static_cast<int64_t>(bodySize);
  if (bodySize > 0 && writeBody_) {
    error_ = writeBody_(body, bodySize);
    if (error_ != 0) return Outcome::kFailed;
  }
  if (text_ != nullptr) {
    text_->append(body, std::min(bodySize, textRoom_ - text_->size()));
    if (text_->size() == textRoom_) return Outcome::kComplete;
  }
  if (contentLength_ >= 0 && bodyReceived_ == contentLength_) return Outcome::kComplete;
  return Outcome::kNeedMore;
}

void HttpResponseReceiver::HeaderLineEnded() {
  if (!firstLineEnded_) {
    firstLineEnded_ = true;
    status_ = headerLine_.size() <= kHeaderLineRoom ? StatusCodeOf(headerLine_) : 0;
  }
  // A line longer than the room was cut and is not read.
  const int64_t length = headerLine_.size() <= kHeaderLineRoom ? ContentLengthOf(headerLine_) : -1;
  headerLine_.clear();
  if (length < 0) return;
  // Two lengths that disagree leave the body to last until the peer closes.
  contentLength_ = !lengthSeen_ || length == contentLength_ ? length : -1;
  lengthSeen_ = true;
}

}  // namespace kvn
