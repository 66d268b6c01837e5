// Quoting a value for a one-line message: control characters (C0, DEL and the C1 range), invalid
// UTF-8 and long values never reach the terminal or the log as they are.
#include "game/quoted.h"

#include <cstdint>
#include <cstdio>

namespace zorvik {

namespace {

// The length of the UTF-8 sequence that starts the text when it is valid and no control character;
// else 0.
size_t PrintableUtf8Length(std::string_view text) {
  const auto byte = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  uint32_t point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    point = point << 6 | (byte(k) & 0x3F);
  }
  constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = point < kLeast[length];
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  // Below 0xA0 lie the C1 control characters.
  return overlong || surrogate || point > 0x10FFFF || point < 0xA0 ? 0 : length;
}

// Appends the value escaped, up to about maxBytes of it (a UTF-8 sequence is never cut); returns
// how many bytes of it were taken.
size_t AppendEscaped(std::string& shown, std::string_view value, size_t maxBytes) {
  size_t at = 0;
  while (at < value.size() && at < maxBytes) {
    const unsigned char c = static_cast<unsigned char>(value[at]);
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
      ++at;
    } else if (const size_t length = PrintableUtf8Length(value.substr(at)); length > 0) {
      shown.append(value.substr(at, length));
      at += length;
    } else {
      char escaped[5];
      if (c == '\n' || c == '\r' || c == '\t') {
        std::snprintf(escaped, sizeof escaped, "\\%c", c == '\n' ? 'n' : c == '\r' ? 'r' : 't');
      } else {
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      }
      shown += escaped;
      ++at;
    }
  }
  return at;
}

}  // namespace

std::string Quoted(std::string_view value) {
  std::string shown = "'";
  if (AppendEscaped(shown, value, kQuotedMaxBytes) == value.size()) return shown + "'";
  return shown + "...' (" + std::to_string(value.size()) + " bytes)";
}

std::string Escaped(std::string_view value) {
  std::string shown;
  AppendEscaped(shown, value, value.size());
  return shown;
}

}  // namespace zorvik
