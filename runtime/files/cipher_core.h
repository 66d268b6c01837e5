// The text cipher on plain bytes: Blowfish in ECB mode with little-endian block halves, zero fill,
// and the hexadecimal text form. Depends on nothing else of the runtime, so the hiscore server
// links it alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvn {

using BlowfishPArray = std::array<std::uint32_t, 18>;
using BlowfishSBoxes = std::array<std::array<std::uint32_t, 256>, 4>;

extern const BlowfishPArray kBlowfishInitialP;
extern const BlowfishSBoxes kBlowfishInitialS;

inline constexpr std::size_t kBlowfishBlockSize = 8;

// The key schedule of one key. The key must not be empty; every byte of it counts (bytes past
// the 72nd no longer change the schedule).
class BlowfishState {
 public:
  explicit BlowfishState(std::string_view key);

  // One 8-byte block in place. Its halves are read and written little-endian: L from bytes 0 to 3,
  // R from bytes 4 to 7, byte 0 the least significant.
  void EncryptBlock(std::uint8_t* block) const;
  void DecryptBlock(std::uint8_t* block) const;

 private:
  std::uint32_t Round(std::uint32_t x) const;
  void EncryptHalves(std::uint32_t& left, std::uint32_t& right) const;
  void DecryptHalves(std::uint32_t& left, std::uint32_t& right) const;

  BlowfishPArray p_;
  BlowfishSBoxes s_;
};

// Two digits per byte, high half first; lower case unless `upperCase`.
std::string HexEncodeBytes(const void* bytes, std::size_t count, bool upperCase);

// The text filled with zero bytes to whole blocks, each block encrypted, as lower-case hex:
// 2 × (length rounded up to a multiple of 8) digits. An empty key gives "".
std::string EncryptToHex(std::string_view key, std::string_view text);

// The decrypted bytes of every whole block in `hex`, fill included. Digits of either case; any
// other character counts as the digit 0; a last odd digit and the bytes of a last partial block
// are ignored. An empty key gives "".
std::string DecryptHexBlocks(std::string_view key, std::string_view hex);

// The two above with a key schedule made once, for callers that use one key many times (making
// it costs as much as encrypting about four kilobytes).
std::string EncryptToHex(const BlowfishState& state, std::string_view text);
std::string DecryptHexBlocks(const BlowfishState& state, std::string_view hex);

// DecryptHexBlocks cut before its first zero byte, which removes the fill.
std::string DecryptHexToText(std::string_view key, std::string_view hex);

}  // namespace kvn
