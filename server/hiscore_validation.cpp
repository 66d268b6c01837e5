// Validation of the write path's query: what the game sends, and nothing else, becomes a row.
#include "server/hiscore_validation.h"

#include <algorithm>

#include "runtime/files/cipher_core.h"

namespace hiscore {
namespace {

// Two hex digits per byte of a cipher block.
constexpr std::size_t kHexPerBlock = 2 * kvn::kBlowfishBlockSize;
// kMaxScore has ten digits, so longer text can never be valid; ParseScore still checks the value
// itself.
constexpr std::size_t kMaxScoreDigits = 10;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The single value of the parameter `key`, or the reason it is missing or repeated.
std::optional<std::string_view> SingleValue(std::string_view query, std::string_view key, std::string& reason) {
  // Parameters are split on '&' and the key is compared exactly, case-sensitive and without
  // percent-decoding. The whole query is scanned, so a repeat anywhere is found.
  std::optional<std::string_view> found;
  while (!query.empty()) {
    const std::size_t end = std::min(query.find('&'), query.size());
    const std::string_view parameter = query.substr(0, end);
    // The min keeps the last parameter, which has no trailing '&', from pushing past the end.
    query.remove_prefix(std::min(end + 1, query.size()));
    const std::size_t equals = parameter.find('=');
    // With no '=' the whole parameter is compared, so a bare key matches and gets an empty value.
    if (parameter.substr(0, equals) != key) continue;
    // A second occurrence is refused even when its value is identical.
    if (found) {
      reason = "repeated parameter " + std::string(key);
      return std::nullopt;
    }
    found = equals == std::string_view::npos ? std::string_view() : parameter.substr(equals + 1);
  }
  if (!found) reason = "missing parameter " + std::string(key);
  return found;
}

}  // namespace

const kvn::BlowfishState& OnlineCipher() {
  static const kvn::BlowfishState cipher(hiscore_wire::kOnlineKey);
  return cipher;
}

std::optional<std::string> DecryptExactly(std::string_view hex, std::size_t maxTextLength) {
  // The text limit is rounded up to whole blocks: 9 name characters or 10 score digits both allow
  // 2 blocks, 32 hex digits.
  const std::size_t maxHex = (maxTextLength + kvn::kBlowfishBlockSize - 1) / kvn::kBlowfishBlockSize * kHexPerBlock;
  if (hex.empty() || hex.size() % kHexPerBlock != 0 || hex.size() > maxHex) return std::nullopt;
  for (char c : hex) {
    if (!IsHexDigit(c)) return std::nullopt;
  }
  std::string bytes = kvn::DecryptHexBlocks(OnlineCipher(), hex);
  // No zero byte means the text filled its blocks exactly.
  const std::size_t end = bytes.find('\0');
  if (end == std::string::npos) return bytes;
  // Fill of a whole block or more is refused: 8 text bytes followed by 8 zeros leave 8 bytes past
  // the text, which encryption never adds.
  if (bytes.size() - end >= kvn::kBlowfishBlockSize) return std::nullopt;
  // A non-zero byte after the first zero means the text held a zero or the fill is not all zeros.
  if (bytes.find_first_not_of('\0', end) != std::string::npos) return std::nullopt;
  bytes.resize(end);
  return bytes;
}

bool IsValidName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (char c : name) {
    // Only '!' through '~' pass. Space, control bytes, DEL and bytes above 127 are refused,
    // whether char is signed or not.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

std::optional<std::int64_t> ParseScore(std::string_view text) {
  if (text.empty() || text.size() > kMaxScoreDigits) return std::nullopt;
  // Leading zeros are refused so each score has one spelling; "0" alone passes.
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // At most ten digits keep the value below 10^10, far inside int64, so this cannot overflow.
    value = value * 10 + (c - '0');
  }
  if (value > kMaxScore) return std::nullopt;
  return value;
}

// The name is checked before the score, and the first failure's reason is returned with no row.
RowCheck CheckWriteQuery(std::string_view query) {
  RowCheck check;
  // SingleValue writes the missing or repeated reason into check.reason itself.
  const auto nameHex = SingleValue(query, hiscore_wire::kNameParameter, check.reason);
  if (!nameHex) return check;
  const auto scoreHex = SingleValue(query, hiscore_wire::kScoreParameter, check.reason);
  if (!scoreHex) return check;

  const auto name = DecryptExactly(*nameHex, kMaxNameLength);
  if (!name) {
    check.reason = "isoud is not a name encrypted with the online key";
    return check;
  }
  if (!IsValidName(*name)) {
    check.reason = "the name must be 1 to 9 printable characters without blanks";
    return check;
  }
  const auto scoreText = DecryptExactly(*scoreHex, kMaxScoreDigits);
  if (!scoreText) {
    check.reason = "eakcs is not a score encrypted with the online key";
    return check;
  }
  const auto score = ParseScore(*scoreText);
  if (!score) {
    check.reason = "the score must be a whole number from 0 to 1000000000";
    return check;
  }
  check.row = Row{*name, *score};
  return check;
}

}  // namespace hiscore
