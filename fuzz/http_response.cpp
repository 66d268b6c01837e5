// Fuzzes the response handling of HttpDownload and HttpGetText: the input stands in for the socket.
// Byte 0 is the text room, byte 1 + 1 the size of every read, the rest the bytes the server sends.
// Whatever the reads, the body must be exactly what follows the first header end of the whole
// stream, cut at the length a Content-Length header gives, the text its first bytes, and the size
// bound must fail the read that crosses it.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/net/http_response.h"

namespace {

using Outcome = kvn::HttpResponseReceiver::Outcome;

// Where the body starts by the header-end rule applied to the whole stream; npos without one.
size_t BodyStart(std::string_view stream) {
  int lineFeeds = 0;
  for (size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] == '\n') {
      if (++lineFeeds == 2) return i + 1;
    } else if (stream[i] != '\r') {
      lineFeeds = 0;
    }
  }
  return std::string_view::npos;
}

constexpr int64_t kNoLength = -1;

// The length the header lines give by the client's rules: a "Content-Length:" line in any letter
// case, blanks around the digits (leading zeros allowed, values past 2^53 not read), CR bytes ignored,
// lines over 256 bytes not read, and two lengths that disagree counting as none.
int64_t ContentLength(std::string_view headers) {
  int64_t length = kNoLength;
  bool seen = false;
  for (size_t start = 0; start < headers.size();) {
    size_t end = headers.find('\n', start);
    if (end == std::string_view::npos) end = headers.size();
    std::string line;
    for (size_t i = start; i < end; ++i) {
      if (headers[i] != '\r') line += headers[i];
    }
    start = end + 1;
    const std::string name = "content-length:";
    if (line.size() > 256 || line.size() < name.size()) continue;
    bool named = true;
    for (size_t i = 0; i < name.size(); ++i)
      named = named && std::tolower(static_cast<unsigned char>(line[i])) == name[i];
    if (!named) continue;
    const size_t first = line.find_first_not_of(" \t", name.size());
    const size_t last = line.find_last_not_of(" \t");
    if (first == std::string::npos) continue;
    const std::string digits = line.substr(first, last + 1 - first);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    // Leading zeros are allowed; a value that would pass 2^53 is no length.
    int64_t value = 0;
    bool tooLong = false;
    for (const char c : digits) {
      tooLong = tooLong || value > (int64_t{1} << 53) / 10;
      if (!tooLong) value = value * 10 + (c - '0');
    }
    if (tooLong) continue;
    length = !seen || value == length ? value : kNoLength;
    seen = true;
  }
  return length;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

struct Fed {
  Outcome outcome = Outcome::kNeedMore;
  size_t taken = 0;        // bytes handed over
  size_t takenBefore = 0;  // before the last read
};

// Hands the stream over in reads of readSize bytes until the receiver stops or the stream ends.
Fed Feed(kvn::HttpResponseReceiver& receiver, std::string_view stream, size_t readSize) {
  Fed fed;
  while (fed.taken < stream.size() && fed.outcome == Outcome::kNeedMore) {
    const size_t count = std::min(readSize, stream.size() - fed.taken);
    fed.takenBefore = fed.taken;
    fed.outcome = receiver.Take(stream.data() + fed.taken, count);
    fed.taken += count;
  }
  return fed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 20) return 0;
  const size_t textRoom = data[0];
  const size_t readSize = data[1] + 1u;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t bodyStart = BodyStart(stream);
  const int64_t length = bodyStart == std::string_view::npos ? kNoLength : ContentLength(stream.substr(0, bodyStart));
  std::string_view body = bodyStart == std::string_view::npos ? std::string_view() : stream.substr(bodyStart);
  if (length != kNoLength) body = body.substr(0, static_cast<size_t>(std::min<int64_t>(length, body.size())));

  // The file and the text buffer together, as the two calls use them one at a time.
  std::string file;
  std::string text;
  kvn::HttpResponseReceiver receiver(
      [&file](const char* bytes, size_t count) {
        file.append(bytes, count);
        return 0;
      },
      &text, textRoom, INT64_MAX);
  const Fed fed = Feed(receiver, stream, readSize);
  const size_t taken = fed.taken;
  Check(fed.outcome != Outcome::kFailed);
  Check(receiver.headersDone() == (bodyStart != std::string_view::npos && bodyStart <= taken));
  // The file holds the body of every read taken; the text its first bytes up to the room.
  const size_t bodyTaken = receiver.headersDone() ? std::min(taken - bodyStart, body.size()) : 0;
  Check(file == body.substr(0, bodyTaken));
  Check(text == body.substr(0, std::min(textRoom, bodyTaken)));
  // The exchange ends early only once the text is full or the body has its length, and then in the
  // read that did it.
  const bool lengthReached = length != kNoLength && receiver.headersDone() && bodyTaken == static_cast<size_t>(length);
  if (fed.outcome == Outcome::kComplete) {
    Check(text.size() == textRoom || lengthReached);
    const bool headersDoneBefore = bodyStart != std::string_view::npos && bodyStart <= fed.takenBefore;
    const size_t bodyBefore = headersDoneBefore ? std::min(fed.takenBefore - bodyStart, body.size()) : 0;
    Check(!headersDoneBefore ||
          (bodyBefore < textRoom && !(length != kNoLength && bodyBefore == static_cast<size_t>(length))));
  } else {
    Check(taken == stream.size() && text.size() < textRoom + (receiver.headersDone() ? 0 : 1));
    Check(!lengthReached);
  }

  // A size bound fails the read that crosses it, after no body byte of that read was written, unless
  // an earlier read completed the body at its Content-Length.
  const int64_t maxBytes = static_cast<int64_t>(stream.size() / 2);
  std::string boundedFile;
  kvn::HttpResponseReceiver bounded(
      [&boundedFile](const char* bytes, size_t count) {
        boundedFile.append(bytes, count);
        return 0;
      },
      nullptr, 0, maxBytes);
  const Fed boundedFed = Feed(bounded, stream, readSize);
  const size_t completeAt = length != kNoLength && bodyStart != std::string_view::npos &&
                                    bodyStart + static_cast<size_t>(length) <= stream.size()
                                ? bodyStart + static_cast<size_t>(length)
                                : std::string_view::npos;
  const size_t crossingRead = static_cast<size_t>(maxBytes) / readSize;
  const bool completedFirst =
      completeAt != std::string_view::npos && (completeAt + readSize - 1) / readSize - 1 < crossingRead;
  const bool crossed = static_cast<int64_t>(stream.size()) > maxBytes && !completedFirst;
  Check((boundedFed.outcome == Outcome::kFailed) == crossed);
  if (crossed) {
    Check(static_cast<int64_t>(boundedFed.taken) > maxBytes &&
          static_cast<int64_t>(boundedFed.takenBefore) <= maxBytes);
    Check(boundedFile.size() <= static_cast<size_t>(maxBytes));
  }
  return 0;
}
