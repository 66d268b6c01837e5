// The text cipher: Blowfish with little-endian block halves checked against the published
// big-endian test vectors, the zero fill and hex form of EncryptText, and DecryptText on input
// that never came from EncryptText.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "runtime/files/cipher.h"
#include "runtime/files/cipher_core.h"

namespace kvn {
namespace {

std::string Str(const RtString& s) { return std::string(s.data, s.length); }
RtString Rt(const std::string& s) { return RtString(s.data(), static_cast<uint32_t>(s.size())); }

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The published vectors read each 32-bit half big-endian; this cipher reads them little-endian.
// Reversing the bytes of each half turns one convention into the other.
std::string SwapHalves(std::string block) {
  std::swap(block[0], block[3]);
  std::swap(block[1], block[2]);
  std::swap(block[4], block[7]);
  std::swap(block[5], block[6]);
  return block;
}

struct PublishedVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// From the cipher's published test set (key, plaintext, ciphertext; big-endian halves).
constexpr std::array<PublishedVector, 6> kPublishedVectors = {{
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
}};

TEST(CipherCore, PublishedVectorsHoldWithLittleEndianHalves) {
  for (const auto& vector : kPublishedVectors) {
    SCOPED_TRACE(vector.key);
    const BlowfishState state(FromHex(vector.key));
    std::string block = SwapHalves(FromHex(vector.plain));
    state.EncryptBlock(reinterpret_cast<uint8_t*>(block.data()));
    EXPECT_EQ(SwapHalves(block), FromHex(vector.cipher));
    state.DecryptBlock(reinterpret_cast<uint8_t*>(block.data()));
    EXPECT_EQ(SwapHalves(block), FromHex(vector.plain));
  }
}

TEST(CipherCore, InitialTablesAreTheDigitsOfPi) {
  EXPECT_EQ(kBlowfishInitialP[0], 0x243F6A88u);
  EXPECT_EQ(kBlowfishInitialP[17], 0x8979FB1Bu);
  EXPECT_EQ(kBlowfishInitialS[0][0], 0xD1310BA6u);
  EXPECT_EQ(kBlowfishInitialS[3][255], 0x3AC372E6u);
}

TEST(EncryptText, MatchesPublishedVectorsOnWholeBlocks) {
  // Binary keys and texts of one block: the hex text is the ciphertext with each half reversed.
  for (const auto& vector : {kPublishedVectors[4], kPublishedVectors[5]}) {
    SCOPED_TRACE(vector.key);
    const std::string expected = HexEncodeBytes(SwapHalves(FromHex(vector.cipher)).data(), 8, false);
    EXPECT_EQ(Str(EncryptText(Rt(FromHex(vector.key)), Rt(SwapHalves(FromHex(vector.plain))))), expected);
  }
}

TEST(EncryptText, KnownTextsUnderTheOnlineKey) {
  // Computed with a separate implementation of the cipher, written only to check this one.
  struct Case {
    const char* key;
    const char* text;
    const char* hex;
  };
  const Case cases[] = {
      {"7rezomib", "BRISKWELL", "2299daadacbd36848d6a211e6c90085e"},
      {"7rezomib", "1000", "aee762f6e5d15152"},
      {"7rezomib", "ABCDEFGH", "e6139e4f68f9dd8e"},
      {"7rezomib", "1000000000", "95eb45d53481da1c2009b936041a3197"},
      {"a", "x", "114277ae9f785b0f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Str(EncryptText(c.key, c.text)), c.hex);
    EXPECT_EQ(Str(DecryptText(c.key, c.hex)), c.text);
  }
}

TEST(EncryptText, FillsToWholeBlocks) {
  const std::pair<std::size_t, std::size_t> lengths[] = {{0, 0},  {1, 16},  {7, 16}, {8, 16},
                                                         {9, 32}, {16, 32}, {17, 48}};
  for (const auto& [textLength, hexLength] : lengths) {
    const RtString hex = EncryptText("7rezomib", Rt(std::string(textLength, 'q')));
    EXPECT_EQ(hex.length, hexLength) << textLength;
    EXPECT_EQ(Str(hex).find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  // The fill is zero bytes: "ab" and "ab" followed by six zero bytes are the same block.
  EXPECT_EQ(Str(EncryptText("k", "ab")), Str(EncryptText("k", Rt(std::string("ab\0\0\0\0\0\0", 8)))));
}

TEST(EncryptText, RoundTripsEveryTextWithoutZeroBytes) {
  std::string allBytes;
  for (int b = 1; b < 256; ++b) allBytes += static_cast<char>(b);
  std::string longText;
  for (int i = 0; i < 5000; ++i) longText += static_cast<char>('a' + i % 26);
  const std::string texts[] = {"x", "BRISKWELL", "1000", "exactly8", "a text of some length", allBytes, longText};
  const std::string keys[] = {"7rezomib", "k", "nine char", std::string(72, 'K') + "tail beyond the schedule"};
  for (const std::string& key : keys) {
    for (const std::string& text : texts) {
      EXPECT_EQ(Str(DecryptText(Rt(key), EncryptText(Rt(key), Rt(text)))), text) << key << " / " << text.size();
    }
  }
}

TEST(EncryptText, KeyBytesCycle) {
  EXPECT_EQ(Str(EncryptText("ab", "text")), Str(EncryptText("abababab", "text")));
  EXPECT_NE(Str(EncryptText("ab", "text")), Str(EncryptText("ab\x01", "text")));
}

TEST(EncryptText, EmptyInputsGiveEmptyResults) {
  EXPECT_EQ(EncryptText("7rezomib", "").length, 0u);
  EXPECT_EQ(DecryptText("7rezomib", "").length, 0u);
  // A key with no bytes has no schedule.
  EXPECT_EQ(EncryptText("", "text").length, 0u);
  EXPECT_EQ(DecryptText("", "2299daadacbd3684").length, 0u);
}

TEST(DecryptText, CutsAtTheFirstZeroByte) {
  const RtString hex = EncryptText("7rezomib", Rt(std::string("AB\0CD", 5)));
  EXPECT_EQ(hex.length, 16u);
  EXPECT_EQ(Str(DecryptText("7rezomib", hex)), "AB");
}

TEST(DecryptText, UpperCaseDigitsDecryptAsLowerCase) {
  EXPECT_EQ(Str(DecryptText("7rezomib", "2299DAADACBD36848D6A211E6C90085E")), "BRISKWELL");
  EXPECT_EQ(Str(DecryptText("7rezomib", "2299dAaDacBD36848d6A211e6C90085e")), "BRISKWELL");
}

TEST(DecryptText, WrongKeyGivesOtherBytesWithoutError) {
  const RtString hex = EncryptText("7rezomib", "BRISKWELL");
  const std::string other = Str(DecryptText("another", hex));
  EXPECT_NE(other, "BRISKWELL");
  EXPECT_LE(other.size(), 16u);
  EXPECT_EQ(other.find('\0'), std::string::npos);
}

TEST(DecryptText, InputThatNeverCameFromEncryptText) {
  const std::string block = "2299daadacbd3684";  // the first block of "BRISKWELL"
  const std::string first = Str(DecryptText("7rezomib", Rt(block)));
  ASSERT_EQ(first, "BRISKWEL");
  struct Case {
    const char* what;
    std::string hex;
    std::string expected;
  };
  const Case cases[] = {
      {"a last odd digit is ignored", block + "7", first},
      {"a last partial block is ignored", block + "8d6a211e6c90", first},
      {"less than one block gives nothing", "2299daadacbd36", ""},
      {"a single digit gives nothing", "2", ""},
      {"non-hex characters count as the digit 0", "zz!? \n..gg-_+%<>",
       Str(DecryptText("7rezomib", "0000000000000000"))},
  };
  for (const Case& c : cases) EXPECT_EQ(Str(DecryptText("7rezomib", Rt(c.hex))), c.expected) << c.what;

  // Bytes above 127 and zero bytes in the hex text are characters like any other.
  std::string binary;
  for (int i = 0; i < 1000; ++i) binary += static_cast<char>(i * 37);
  EXPECT_LE(DecryptText("7rezomib", Rt(binary)).length, 500u);
}

TEST(DecryptText, HugeInput) {
  // Four million digits of one repeated block and a partial block at the end.
  std::string hex;
  for (int i = 0; i < 250'000; ++i) hex += "e6139e4f68f9dd8e";
  hex += "e6139";
  std::string expected;
  for (int i = 0; i < 250'000; ++i) expected += "ABCDEFGH";
  EXPECT_EQ(Str(DecryptText("7rezomib", Rt(hex))), expected);
}

TEST(HexEncode, DigitsInEitherCase) {
  const unsigned char bytes[] = {0x00, 0x0f, 0xab, 0xff};
  EXPECT_EQ(Str(HexEncode(bytes, 4, 0)), "000fabff");
  EXPECT_EQ(Str(HexEncode(bytes, 4, 1)), "000FABFF");
  EXPECT_EQ(Str(HexEncode(bytes, 4, -7)), "000FABFF");
  EXPECT_EQ(Str(HexEncode(bytes, 2, 0)), "000f");
  EXPECT_EQ(HexEncode(bytes, 0, 0).length, 0u);
  EXPECT_EQ(HexEncode(bytes, -3, 0).length, 0u);
}

}  // namespace
}  // namespace kvn
