// Header-end scan and body split of an HTTP response, one read at a time.
#include "runtime/net/http_response.h"

#include <errno.h>

#include <algorithm>
#include <utility>

namespace kvn {

HttpResponseReceiver::HttpResponseReceiver(BodyWriter writeBody, std::string* text, size_t textRoom,
                                           int64_t maxBytes)
    : writeBody_(std::move(writeBody)), text_(text), textRoom_(textRoom), maxBytes_(maxBytes) {}

HttpResponseReceiver::Outcome HttpResponseReceiver::Take(const char* bytes, size_t count) {
  received_ += static_cast<int64_t>(count);
  if (received_ > maxBytes_) {
    error_ = EMSGSIZE;
    return Outcome::kFailed;
  }
  size_t bodyStart = 0;
  if (!headersDone_) {
    while (bodyStart < count && !headersDone_) {
      const char byte = bytes[bodyStart++];
      if (byte == '\n') {
        headersDone_ = ++lineFeeds_ == 2;
      } else if (byte != '\r') {
        lineFeeds_ = 0;
      }
    }
    if (!headersDone_) return Outcome::kNeedMore;
  }
  const char* body = bytes + bodyStart;
  const size_t bodySize = count - bodyStart;
  if (bodySize > 0 && writeBody_) {
    error_ = writeBody_(body, bodySize);
    if (error_ != 0) return Outcome::kFailed;
  }
  if (text_ != nullptr) {
    text_->append(body, std::min(bodySize, textRoom_ - text_->size()));
    if (text_->size() == textRoom_) return Outcome::kComplete;
  }
  return Outcome::kNeedMore;
}

}  // namespace kvn
