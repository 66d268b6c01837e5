// Music decoding: RIFF WAVE through the sound reader, everything else through libmpg123 as MPEG
// audio; each stretch of one output format from the decoder is converted on its own.
#include "runtime/audio/music_decoder.h"

#include <mpg123.h>

#include <cstring>
#include <memory>
#include <vector>

#include "runtime/audio/wav_reader.h"

namespace kvn {
namespace {

struct DecoderDeleter {
  void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
using Decoder = std::unique_ptr<mpg123_handle, DecoderDeleter>;

Decoder OpenDecoder() {
  int error = MPG123_OK;
  Decoder decoder(mpg123_new(nullptr, &error));
  if (decoder == nullptr) return nullptr;
  mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(decoder.get());
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(decoder.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(decoder.get()) != MPG123_OK) return nullptr;
  return decoder;
}

// Decodes what the decoder can take; a piece longer than the output limit is cut there.
void DecodeMpeg(const uint8_t* bytes, size_t size, SampleData* out) {
  Decoder decoder = OpenDecoder();
  if (decoder == nullptr || mpg123_feed(decoder.get(), bytes, size) != MPG123_OK) return;
  constexpr size_t kStretchBytes = size_t{1} << 20;
  PcmFormat format;
  std::vector<uint8_t> stretch;  // decoded bytes of the current format not converted yet
  // Converts the whole frames of the stretch; false when the output limit is reached.
  const auto convert = [&] {
    const bool usable = (format.channels == 1 || format.channels == 2) && format.rate >= kMinSampleRate &&
                        format.rate <= kMaxSampleRate;
    const size_t frameBytes = static_cast<size_t>(format.channels) * 2;
    if (!usable) stretch.clear();
    if (!usable || stretch.size() < frameBytes) return true;
    const size_t frames = stretch.size() / frameBytes;
    if (!ConvertToOutput(stretch.data(), frames, format, out)) return false;
    stretch.erase(stretch.begin(), stretch.begin() + static_cast<std::ptrdiff_t>(frames * frameBytes));
    return true;
  };
  unsigned char block[16384];
  for (;;) {
    size_t done = 0;
    const int result = mpg123_read(decoder.get(), block, sizeof block, &done);
    if (result == MPG123_NEW_FORMAT) {
      if (!convert()) return;
      stretch.clear();
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(decoder.get(), &rate, &channels, &encoding);
      format = PcmFormat{channels, static_cast<int>(rate), 16};
      continue;
    }
    if (done > 0 && format.channels > 0) stretch.insert(stretch.end(), block, block + done);
    if (stretch.size() >= kStretchBytes && !convert()) return;
    if (result != MPG123_OK) break;  // the fed data is used up, or the rest cannot be decoded
  }
  convert();
}

}  // namespace

SampleHandle DecodeMusic(const uint8_t* bytes, size_t size) {
  auto decoded = std::make_shared<SampleData>();
  WavSound wav;
  if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0) {
    if (!ReadWav(bytes, size, &wav) || !ConvertToOutput(wav.data, wav.frames, wav.format, decoded.get()))
      return nullptr;
  } else {
    DecodeMpeg(bytes, size, decoded.get());
  }
  if (decoded->samples.empty()) return nullptr;
  return decoded;
}

}  // namespace kvn
