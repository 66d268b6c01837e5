// Fuzzes the hiscore server's write query validation: the raw query string of a write. A query is
// either refused with a reason or gives a row, and a row is exactly what the game would send for
// it: its values are the game's encryption of the name and of the score's text (in either letter
// case), the name and score keep their rules, and the game's own query for the row gives it back,
// whatever other parameters come with it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/files/cipher_core.h"
#include "server/hiscore_validation.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return lower;
}

// The one value of `key` in `query`, as the validation reads it.
std::string_view ValueOf(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const std::size_t end = std::min(query.find('&'), query.size());
    const std::string_view parameter = query.substr(0, end);
    query.remove_prefix(std::min(end + 1, query.size()));
    const std::size_t equals = parameter.find('=');
    if (parameter.substr(0, equals) == key) {
      return equals == std::string_view::npos ? std::string_view() : parameter.substr(equals + 1);
    }
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  const hiscore::RowCheck check = hiscore::CheckWriteQuery(query);
  Check(check.row.has_value() == check.reason.empty());
  if (!check.row) {
    Check(check.reason.find('\n') == std::string::npos && check.reason.size() < 200);
    return 0;
  }
  const hiscore::Row& row = *check.row;
  Check(hiscore::IsValidName(row.name));
  Check(row.score >= 0 && row.score <= hiscore::kMaxScore);
  const std::string scoreText = std::to_string(row.score);
  Check(hiscore::ParseScore(scoreText) == row.score);

  const std::string nameHex = kvn::EncryptToHex(hiscore::OnlineCipher(), row.name);
  const std::string scoreHex = kvn::EncryptToHex(hiscore::OnlineCipher(), scoreText);
  Check(Lower(ValueOf(query, "isoud")) == nameHex);
  Check(Lower(ValueOf(query, "eakcs")) == scoreHex);

  for (const std::string& again :
       {"isoud=" + nameHex + "&eakcs=" + scoreHex, "eakcs=" + scoreHex + "&x=1&&isoud=" + nameHex + "&isoudx="}) {
    const hiscore::RowCheck same = hiscore::CheckWriteQuery(again);
    Check(same.row && same.row->name == row.name && same.row->score == row.score);
  }
  return 0;
}
