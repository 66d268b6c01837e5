// Fuzzes the hiscore server's request head reader. Byte 0 sets the size of the pieces the rest
// arrives in. However the bytes are split, the verdict must be the one for the whole input, a
// complete head must lie within the limits and end with its blank line, and a refusal must carry
// one of the statuses the limits and rules give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/http_request.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  using State = hiscore::HeadReader::State;

  hiscore::HeadReader whole;
  const State state = whole.Scan(bytes);
  hiscore::HeadReader piecewise;
  State stepped = State::NeedMore;
  for (std::size_t end = 0; end < bytes.size() && stepped == State::NeedMore;) {
    end = std::min(bytes.size(), end + piece);
    stepped = piecewise.Scan(bytes.substr(0, end));
  }
  Check(stepped == state);

  if (state == State::Refused) {
    const int status = whole.refusal();
    Check(status == 400 || status == 411 || status == 413 || status == 414 || status == 431);
    Check(piecewise.refusal() == status);
  } else if (state == State::Complete) {
    const hiscore::RequestHead& head = whole.head();
    const std::size_t length = whole.headLength();
    Check(length == piecewise.headLength() && head.target == piecewise.head().target);
    Check(length <= bytes.size() && length <= hiscore::kMaxRequestLine + hiscore::kMaxHeaderBytes);
    const std::string_view text = bytes.substr(0, length);
    Check(text.ends_with("\n\n") || text.ends_with("\n\r\n"));
    Check(head.contentLength <= hiscore::kMaxBody && !head.method.empty() && !head.target.empty());
    for (const char c : head.target) Check(c > ' ' && c < 0x7f);
    // The target as sent, or the path and query of a target sent in absolute form.
    const bool asSent = text.find(head.method + " " + head.target + " HTTP/1.") != std::string_view::npos;
    Check(asSent || (head.target.starts_with('/') && text.find("://") != std::string_view::npos));
    Check(head.forwardedFor.size() <= hiscore::kMaxForwardedFor);
  } else {
    Check(bytes.size() <= hiscore::kMaxRequestLine + hiscore::kMaxHeaderBytes);
  }
  return 0;
}
