// EncryptText, DecryptText and HexEncode: RtString in and out around the cipher core.
#include "runtime/files/cipher.h"

#include <limits>
#include <string>
#include <string_view>

#include "runtime/files/cipher_core.h"

namespace kvn {
namespace {

std::string_view View(const RtString& s) { return {s.data, s.length}; }

// A result too long for a string's 32-bit length cannot be returned; it becomes "".
RtString ToRtString(const std::string& bytes) {
  if (bytes.size() >= std::numeric_limits<uint32_t>::max()) return {};
  return RtString(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace

RtString EncryptText(const RtString& key, const RtString& text) {
  // 2 × (length + 7) digits must fit a string's length.
  if (text.length > std::numeric_limits<uint32_t>::max() / 2 - kBlowfishBlockSize) return {};
  return ToRtString(EncryptToHex(View(key), View(text)));
}

RtString DecryptText(const RtString& key, const RtString& hexText) {
  return ToRtString(DecryptHexToText(View(key), View(hexText)));
}

RtString HexEncode(const void* bytes, int32_t count, int32_t upperCase) {
  if (count <= 0 || static_cast<uint32_t>(count) > std::numeric_limits<uint32_t>::max() / 2 - 1) return {};
  return ToRtString(HexEncodeBytes(bytes, static_cast<std::size_t>(count), upperCase != 0));
}

}  // namespace kvn
