// Checks one row sent to the write path: the two encrypted query values, their decryption with
// the online key, and the name and score rules. Nothing here touches storage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/hiscore_wire.h"
#include "runtime/files/cipher_core.h"

namespace hiscore {

// The online key's schedule, made once.
const kvn::BlowfishState& OnlineCipher();

inline constexpr std::size_t kMaxNameLength = 9;
inline constexpr std::int64_t kMaxScore = 1000000000;

struct Row {
  std::string name;
  std::int64_t score = 0;
};

// A row, or the one-line reason why the request carries none.
struct RowCheck {
  std::optional<Row> row;
  std::string reason;
};

// `query` is the raw query string of the request, without the "?": parameters separated by "&",
// each "name=value". Values are taken as they stand; other parameters are ignored.
RowCheck CheckWriteQuery(std::string_view query);

// The plain text that `hex` was encrypted from with the online key, when it is exactly what
// encryption produces: hex digits of either case in whole 8-byte blocks, decrypting to a text
// without zero bytes followed by fewer than 8 bytes of zero fill.
std::optional<std::string> DecryptExactly(std::string_view hex, std::size_t maxTextLength);

bool IsValidName(std::string_view name);
std::optional<std::int64_t> ParseScore(std::string_view text);

}  // namespace hiscore
