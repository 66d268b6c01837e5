// The request head reader: request line, header lines, and the few headers the server acts on
// (Content-Length, Transfer-Encoding, Connection, Host, X-Forwarded-For). Anything ambiguous is refused rather than
// guessed at, since two readings of one head are how a body becomes a request.
#include "server/http_request.h"

#include <algorithm>

namespace hiscore {
namespace {

bool IsTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsTokenChar(c); });
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

HeadReader::State HeadReader::Refuse(int status) {
  refusal_ = status;
  state_ = State::Refused;
  return state_;
}

HeadReader::State HeadReader::Scan(std::string_view buffered) {
  while (state_ == State::NeedMore) {
    const std::size_t newline = buffered.find('\n', scanned_);
    const std::size_t lineEnd = newline == std::string_view::npos ? buffered.size() : newline + 1;
    scanned_ = lineEnd;
    // The limits are checked on partial lines too, so that no line grows past them.
    if (headerStart_ == 0 && lineEnd > kMaxRequestLine) return Refuse(414);
    if (headerStart_ != 0 && lineEnd - headerStart_ > kMaxHeaderBytes) return Refuse(431);
    if (newline == std::string_view::npos) return state_;

    std::string_view line = buffered.substr(lineStart_, newline - lineStart_);
    lineStart_ = lineEnd;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (headerStart_ == 0) {
      // Blank lines before a request line are tolerated.
      if (line.empty()) continue;
      if (!ReadRequestLine(line)) return Refuse(400);
      headerStart_ = lineEnd;
    } else if (line.empty()) {
      return Finish();
    } else {
      if (++headerLines_ > kMaxHeaderLines) return Refuse(431);
      if (!ReadHeader(line)) return Refuse(refusal_ != 0 ? refusal_ : 400);
    }
  }
  return state_;
}

bool HeadReader::ReadRequestLine(std::string_view line) {
  const std::size_t firstSpace = line.find(' ');
  const std::size_t lastSpace = line.rfind(' ');
  if (firstSpace == std::string_view::npos || firstSpace == lastSpace) return false;
  const std::string_view method = line.substr(0, firstSpace);
  const std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  const std::string_view version = line.substr(lastSpace + 1);
  if (!IsToken(method) || target.empty()) return false;
  for (const char c : target) {
    if (c <= ' ' || c >= 0x7f) return false;
  }
  if (version != "HTTP/1.0" && version != "HTTP/1.1") return false;
  head_.method = method;
  head_.target = target;
  // The absolute form (what a client sends to a proxy) names the same resource: only its path and
  // query are ours to read; the authority is whatever host the client thinks it reached.
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (target.size() >= scheme.size() && EqualsNoCase(target.substr(0, scheme.size()), scheme)) {
      const std::string_view rest = target.substr(scheme.size());
      const std::size_t pathStart = rest.find_first_of("/?");
      if (pathStart == 0) return false;  // no authority
      const std::string_view path = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
      head_.target = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
      break;
    }
  }
  head_.http11 = version == "HTTP/1.1";
  return true;
}

bool HeadReader::ReadHeader(std::string_view line) {
  const std::size_t colon = line.find(':');
  // A line that starts with a blank would continue the previous header's value (obsolete line
  // folding), and a blank before the colon makes the name ambiguous: both are refused.
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return false;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = Trim(line.substr(colon + 1));
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < ' ' && byte != '\t') || byte == 0x7f) return false;
  }
  if (EqualsNoCase(name, "Content-Length")) {
    if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    // Any length past the body limit is refused alike; the cap keeps the sum from overflowing.
    std::size_t length = 0;
    for (const char c : value)
      length = std::min<std::size_t>(length * 10 + static_cast<std::size_t>(c - '0'), kMaxBody + 1);
    if (sawContentLength_ && length != head_.contentLength) return false;
    sawContentLength_ = true;
    head_.contentLength = length;
  } else if (EqualsNoCase(name, "Transfer-Encoding")) {
    sawTransferEncoding_ = true;
  } else if (EqualsNoCase(name, "Host")) {
    ++hosts_;
  } else if (EqualsNoCase(name, "X-Forwarded-For")) {
    if (head_.forwardedFor.size() + value.size() + 1 > kMaxForwardedFor) {
      refusal_ = 431;
      return false;
    }
    if (!head_.forwardedFor.empty()) head_.forwardedFor += ',';
    head_.forwardedFor += value;
  } else if (EqualsNoCase(name, "Connection")) {
    std::string_view rest = value;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view option = Trim(rest.substr(0, comma));
      askedClose_ = askedClose_ || EqualsNoCase(option, "close");
      askedKeepAlive_ = askedKeepAlive_ || EqualsNoCase(option, "keep-alive");
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  return true;
}

HeadReader::State HeadReader::Finish() {
  // A body framed both ways is the classic smuggling vector; a chunked one has no size to check
  // before it is read, and no path takes one.
  if (sawTransferEncoding_) return Refuse(sawContentLength_ ? 400 : 411);
  if (head_.contentLength > kMaxBody) return Refuse(413);
  // One Host names the resource; HTTP/1.1 requires it, and two leave the reader to guess which.
  if (hosts_ > 1 || (head_.http11 && hosts_ == 0)) return Refuse(400);
  head_.keepAlive = !askedClose_ && (head_.http11 || askedKeepAlive_);
  state_ = State::Complete;
  return state_;
}

}  // namespace hiscore
