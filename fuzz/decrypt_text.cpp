// Fuzzes DecryptText with arbitrary hex texts under the online key: it must stay inside its
// buffers, return at most one byte per two digits and no zero byte, and what it returns must
// survive another encryption round trip.
#include <cstddef>
#include <cstdint>

#include "runtime/files/cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const kvn::RtString key("7rezomib");
  const kvn::RtString hex(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  const kvn::RtString text = kvn::DecryptText(key, hex);
  if (text.length > size / 2) __builtin_trap();
  for (uint32_t i = 0; i < text.length; ++i) {
    if (text.data[i] == 0) __builtin_trap();
  }
  if (text.data[text.length] != 0) __builtin_trap();
  const kvn::RtString again = kvn::DecryptText(key, kvn::EncryptText(key, text));
  if (again.length != text.length || kvn::CompareText(again, text) != 0) __builtin_trap();
  return 0;
}
