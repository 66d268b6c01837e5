// The script operations of the text cipher over RtString: EncryptText, DecryptText and HexEncode.
// The cipher itself is in cipher_core.h.
#pragma once

#include <cstdint>

#include "runtime/values/rt_string.h"

namespace kvn {

// Lower-case hex of the text (its stored length, zero bytes included) filled with zero bytes to
// whole 8-byte blocks and encrypted under the key: 2 × the filled length digits. An empty key
// gives "".
RtString EncryptText(const RtString& key, const RtString& text);

// The text back: the decrypted bytes up to the first zero byte. Hex digits of either case; any
// other character counts as the digit 0; a last odd digit and a last partial block (fewer than 16
// digits) are ignored. An empty hex text or an empty key gives "".
RtString DecryptText(const RtString& key, const RtString& hexText);

// 2 × count hex digits of the bytes, upper case when upperCase is not 0; "" for a count of 0 or
// less.
RtString HexEncode(const void* bytes, int32_t count, int32_t upperCase);

}  // namespace kvn
