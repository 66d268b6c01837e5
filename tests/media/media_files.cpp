// PNG, WAV and MP3 readers for the media checks.
#include "tests/media/media_files.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <queue>
#include <utility>

namespace media_test {

// The file name may include subfolders, as in "osric/map.png"; it is appended unchanged after the
// Media folder under KVN_BINARY_DIR.
std::string MediaPath(const std::string& file) { return std::string(KVN_BINARY_DIR "/Media/") + file; }

// A file that cannot be opened yields an empty vector and no test failure, so callers catch it
// through their own checks, such as ReadWav's 12-byte minimum or ReadMp3's chainCoversFile.
std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PngImage ReadPng(const std::string& path) {
  PngImage image;
  png_image reader;
  // libpng's simplified API needs the structure zeroed, with only the version set, before reading
  // begins.
  std::memset(&reader, 0, sizeof reader);
  reader.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&reader, path.c_str()) == 0) {
    ADD_FAILURE() << "cannot read " << path << ": " << reader.message;
    return image;
  }
  image.width = static_cast<int>(reader.width);
  image.height = static_cast<int>(reader.height);
  image.storedFormat = reader.format;
  // Whatever is stored, look at it as 8-bit RGBA.
  reader.format = PNG_FORMAT_RGBA;
  // One four-byte Rgba per pixel fits the PNG_FORMAT_RGBA layout; a row stride of 0 in the next
  // call lets libpng derive the stride from the width.
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  if (png_image_finish_read(&reader, nullptr, image.pixels.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << "cannot decode " << path << ": " << reader.message;
    // The sizes recorded above are dropped, so a failed decode leaves width and height at 0.
    return PngImage{};
  }
  return image;
}

namespace {

// The top byte is widened first because 0x80 or more shifted left by 24 would overflow an int.
uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

WavSound ReadWav(const std::string& path) {
  WavSound sound;
  const std::vector<unsigned char> bytes = ReadBytes(path);
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    ADD_FAILURE() << path << " is not a RIFF WAVE file";
    return sound;
  }
  // The RIFF size field counts every byte after the tag and the field itself.
  EXPECT_EQ(Le32(bytes.data() + 4), bytes.size() - 8) << path << ": RIFF size";
  bool haveFormat = false, haveData = false;
  // Each chunk is an 8-byte header (a four-character id and a little-endian size) followed by its
  // payload.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const unsigned char* chunk = bytes.data() + at;
    const uint32_t size = Le32(chunk + 4);
    if (at + 8 + size > bytes.size()) {
      ADD_FAILURE() << path << ": a chunk runs past the end of the file";
      return sound;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      sound.formatTag = Le16(chunk + 8);
      sound.channels = Le16(chunk + 10);
      sound.sampleRate = Le32(chunk + 12);
      sound.bytesPerSecond = Le32(chunk + 16);
      sound.blockAlign = Le16(chunk + 20);
      sound.bitsPerSample = Le16(chunk + 22);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat && sound.bitsPerSample == 16) {
      // Samples of all channels stay interleaved, which is why Seconds divides by channels; an odd
      // trailing byte is ignored.
      for (uint32_t i = 0; i + 1 < size; i += 2) sound.samples.push_back(static_cast<int16_t>(Le16(chunk + 8 + i)));
      haveData = true;
    }
    // Chunks are padded to an even length, so a size of 5 advances 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  EXPECT_TRUE(haveFormat && haveData) << path << ": fmt and data chunks";
  return sound;
}

double Mp3Stream::Seconds() const {
  // Each frame holds 1152 samples: 100 frames with a delay of 576 and padding of 1000 at 44100 Hz
  // give (115200 - 1576) / 44100 ≈ 2.58 s.
  return sampleRate == 0 ? 0 : (frames * 1152.0 - encoderDelay - padding) / sampleRate;
}

Mp3Stream ReadMp3(const std::string& path) {
  static constexpr int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static constexpr int kRates[4] = {44100, 48000, 32000, 0};
  Mp3Stream stream;
  const std::vector<unsigned char> bytes = ReadBytes(path);
  size_t at = 0;
  bool first = true;
  while (at + 4 <= bytes.size()) {
    const unsigned char* h = bytes.data() + at;
    // MPEG-1 Layer III: sync, version bits 11, layer bits 01.
    if (h[0] != 0xFF || (h[1] & 0xFE) != 0xFA) break;
    const int bitrate = kBitrates[h[2] >> 4];
    const int rate = kRates[(h[2] >> 2) & 3];
    // The zero entries of both tables end the scan instead of producing a frame length.
    if (bitrate == 0 || rate == 0) break;
    // 128 kbps at 44100 Hz without the padding bit gives 18432000 / 44100 = 417 bytes after
    // integer division.
    const size_t length = 144000 * static_cast<size_t>(bitrate) / rate + ((h[2] >> 1) & 1);
    if (at + length > bytes.size()) break;
    if (first) {
      stream.sampleRate = rate;
      // The Info frame follows the side information: 17 bytes in mono, 32 in stereo.
      const size_t tag = at + 4 + ((h[3] >> 6) == 3 ? 17 : 32);
      // Delay and padding are two 12-bit fields: bytes 0x24, 0x02, 0x40 give a delay of 0x240 =
      // 576 and padding of 0x240 = 576.
      if (tag + 120 + 24 <= bytes.size() &&
          (std::memcmp(&bytes[tag], "Info", 4) == 0 || std::memcmp(&bytes[tag], "Xing", 4) == 0)) {
        const unsigned char* lame = &bytes[tag + 120];
        stream.hasInfoFrame = std::memcmp(lame, "LAME", 4) == 0;
        stream.encoderDelay = lame[21] << 4 | lame[22] >> 4;
        stream.padding = (lame[22] & 0x0F) << 8 | lame[23];
        first = false;
        // The Info frame is left out of the frame count and the sample-rate comparison.
        at += length;
        continue;
      }
    }
    first = false;
    // Only the sample rate is compared, because any other layer or version already ended the scan
    // at the sync check.
    stream.sameFormat = stream.sameFormat && rate == stream.sampleRate;
    ++stream.frames;
    at += length;
  }
  // Stopping early at a bad header or a truncated frame, or leaving trailing bytes, makes this
  // false.
  stream.chainCoversFile = at == bytes.size() && !bytes.empty();
  return stream;
}

std::vector<std::vector<bool>> ReachableCells(int width, int height, int startX, int startY,
                                              const std::function<bool(int, int)>& isFloor) {
  std::vector<std::vector<bool>> seen(static_cast<size_t>(height), std::vector<bool>(static_cast<size_t>(width)));
  // The start must lie inside the grid, because it is used as an index without bounds checks.
  if (!isFloor(startX, startY)) return seen;
  std::queue<std::pair<int, int>> open;
  open.push({startX, startY});
  // Cells are marked when queued rather than when taken out, so each cell enters the queue at most
  // once.
  seen[static_cast<size_t>(startY)][static_cast<size_t>(startX)] = true;
  while (!open.empty()) {
    const auto [x, y] = open.front();
    open.pop();
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const int nx = x + dx;
      const int ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= width || ny >= height || !isFloor(nx, ny)) continue;
      auto& row = seen[static_cast<size_t>(ny)];
      if (row[static_cast<size_t>(nx)]) continue;
      row[static_cast<size_t>(nx)] = true;
      open.push({nx, ny});
    }
  }
  return seen;
}

}  // namespace media_test
