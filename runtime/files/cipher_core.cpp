// Blowfish key schedule and block rounds, the zero fill, and the hexadecimal text form of the
// text cipher. A fresh key schedule is built for every text; nothing is kept between calls.
#include "runtime/files/cipher_core.h"

namespace kvn {
namespace {

constexpr int kRounds = 16;

std::uint32_t LoadLittleEndian(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

void StoreLittleEndian(std::uint32_t word, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(word);
  bytes[1] = static_cast<std::uint8_t>(word >> 8);
  bytes[2] = static_cast<std::uint8_t>(word >> 16);
  bytes[3] = static_cast<std::uint8_t>(word >> 24);
}

// The value of one hexadecimal digit of either case; other characters count as 0.
std::uint8_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return 0;
}

}  // namespace

BlowfishState::BlowfishState(std::string_view key) : p_(kBlowfishInitialP), s_(kBlowfishInitialS) {
  // Key words are big-endian and cycle over the key.
  std::size_t next = 0;
  // Each of the 18 P words is XORed with the next four key bytes, read big-endian and wrapping to
  // the start. The 5-byte key "abcde" gives words from abcd, eabc, deab, and so on. key[next] is
  // read before any size check, so the key must not be empty; the string overloads return ""
  // before building a schedule.
  for (std::uint32_t& word : p_) {
    std::uint32_t keyWord = 0;
    for (int i = 0; i < 4; ++i) {
      // The cast to uint8_t makes a key byte above 127 count as 128..255 even where char is
      // signed.
      keyWord = keyWord << 8 | static_cast<std::uint8_t>(key[next]);
      next = next + 1 == key.size() ? 0 : next + 1;
    }
    word ^= keyWord;
  }
  // The schedule then encrypts a zero block again and again. Each output replaces the next pair of
  // table words and also feeds the next encryption, first through P and then through all four S
  // boxes. That is 9 + 512 = 521 block encryptions, about 4168 bytes of work, the cost the header
  // mentions.
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  for (std::size_t i = 0; i < p_.size(); i += 2) {
    EncryptHalves(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (std::size_t i = 0; i < box.size(); i += 2) {
      EncryptHalves(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

// The four bytes of x, most significant first, index the four S boxes in turn. The additions wrap
// modulo 2^32.
std::uint32_t BlowfishState::Round(std::uint32_t x) const {
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 255]) ^ s_[2][(x >> 8) & 255]) + s_[3][x & 255];
}

void BlowfishState::EncryptHalves(std::uint32_t& left, std::uint32_t& right) const {
  // Each iteration runs two rounds with the halves trading roles, so no swap is needed inside the
  // loop.
  for (int i = 0; i < kRounds; i += 2) {
    left ^= p_[i];
    right ^= Round(left);
    right ^= p_[i + 1];
    left ^= Round(right);
  }
  // The last round's swap is undone here while the halves take the last two P words, p_[16] and
  // p_[17].
  std::uint32_t outLeft = right ^ p_[kRounds + 1];
  right = left ^ p_[kRounds];
  left = outLeft;
}

void BlowfishState::DecryptHalves(std::uint32_t& left, std::uint32_t& right) const {
  // The same rounds run with P used from index 17 down to 2, ending with p_[1] and p_[0]. This
  // exactly inverts EncryptHalves.
  for (int i = kRounds + 1; i > 1; i -= 2) {
    left ^= p_[i];
    right ^= Round(left);
    right ^= p_[i - 1];
    left ^= Round(right);
  }
  std::uint32_t outLeft = right ^ p_[0];
  right = left ^ p_[1];
  left = outLeft;
}

void BlowfishState::EncryptBlock(std::uint8_t* block) const {
  // LoadLittleEndian makes byte 0 least significant: bytes 01 02 03 04 give 0x04030201. The key
  // words above are read big-endian instead.
  std::uint32_t left = LoadLittleEndian(block);
  std::uint32_t right = LoadLittleEndian(block + 4);
  EncryptHalves(left, right);
  StoreLittleEndian(left, block);
  StoreLittleEndian(right, block + 4);
}

void BlowfishState::DecryptBlock(std::uint8_t* block) const {
  std::uint32_t left = LoadLittleEndian(block);
  std::uint32_t right = LoadLittleEndian(block + 4);
  DecryptHalves(left, right);
  StoreLittleEndian(left, block);
  StoreLittleEndian(right, block + 4);
}

std::string HexEncodeBytes(const void* bytes, std::size_t count, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  std::string hex(2 * count, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    // Example: byte 0x3C gives digits[3] then digits[12], so "3c" or "3C".
    hex[2 * i] = digits[in[i] >> 4];
    hex[2 * i + 1] = digits[in[i] & 15];
  }
  return hex;
}

std::string EncryptToHex(std::string_view key, std::string_view text) {
  if (key.empty()) return {};
  return EncryptToHex(BlowfishState(key), text);
}

std::string EncryptToHex(const BlowfishState& state, std::string_view text) {
  // The length rounds up to whole blocks: 10 bytes gives 16, 16 stays 16, and 0 gives 0, so an
  // empty text encrypts to "".
  const std::size_t filled = (text.size() + kBlowfishBlockSize - 1) / kBlowfishBlockSize * kBlowfishBlockSize;
  std::string bytes(text);
  bytes.resize(filled, '\0');
  auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
  // ECB: each 8-byte block is encrypted on its own with the same schedule.
  for (std::size_t at = 0; at < filled; at += kBlowfishBlockSize) state.EncryptBlock(data + at);
  return HexEncodeBytes(data, filled, false);
}

std::string DecryptHexBlocks(std::string_view key, std::string_view hex) {
  if (key.empty()) return {};
  return DecryptHexBlocks(BlowfishState(key), hex);
}

std::string DecryptHexBlocks(const BlowfishState& state, std::string_view hex) {
  // The count keeps whole bytes, then whole blocks: 35 digits gives 17 bytes, which gives 16.
  const std::size_t count = hex.size() / 2 / kBlowfishBlockSize * kBlowfishBlockSize;
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<char>(HexDigitValue(hex[2 * i]) << 4 | HexDigitValue(hex[2 * i + 1]));
  }
  auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
  // Each block is decrypted independently, mirroring EncryptToHex.
  for (std::size_t at = 0; at < count; at += kBlowfishBlockSize) state.DecryptBlock(data + at);
  return bytes;
}

std::string DecryptHexToText(std::string_view key, std::string_view hex) {
  std::string bytes = DecryptHexBlocks(key, hex);
  // A text that itself holds a zero byte is cut there too, not only at the fill.
  const std::size_t end = bytes.find('\0');
  if (end != std::string::npos) bytes.resize(end);
  return bytes;
}

}  // namespace kvn
