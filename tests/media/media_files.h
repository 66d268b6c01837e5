// Readers for the generated media files, independent of the runtime's own loaders: PNG
// through libpng, WAV headers and samples, and the frame chain of an MP3 file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace media_test {

// The folder the build generates the media into.
std::string MediaPath(const std::string& file);

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

struct PngImage {
  int width = 0, height = 0;
  uint32_t storedFormat = 0;  // libpng's PNG_FORMAT_* flags of the file as stored
  std::vector<Rgba> pixels;   // expanded to 8-bit RGBA, row by row
  Rgba At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Fails the calling test (ADD_FAILURE) and returns an empty image when the file is unreadable.
PngImage ReadPng(const std::string& path);

struct WavSound {
  uint16_t formatTag = 0, channels = 0, bitsPerSample = 0, blockAlign = 0;
  uint32_t sampleRate = 0, bytesPerSecond = 0;
  std::vector<int16_t> samples;  // valid for 16-bit PCM
  double Seconds() const {
    return channels == 0 || sampleRate == 0 ? 0 : static_cast<double>(samples.size()) / channels / sampleRate;
  }
};

WavSound ReadWav(const std::string& path);

struct Mp3Stream {
  int frames = 0;  // audio frames, the Info frame not counted
  int sampleRate = 0;
  bool sameFormat = true;        // every frame has the sample rate and layer of the first
  bool chainCoversFile = false;  // the frames follow each other up to the last byte
  bool hasInfoFrame = false;     // a Xing/Info frame with the LAME delay and padding
  int encoderDelay = 0, padding = 0;
  double Seconds() const;
};

Mp3Stream ReadMp3(const std::string& path);

std::vector<unsigned char> ReadBytes(const std::string& path);

// The cells of a width x height grid that can be reached from (startX, startY) through cells that
// isFloor accepts, stepping left, right, up and down; indexed [y][x].
std::vector<std::vector<bool>> ReachableCells(int width, int height, int startX, int startY,
                                              const std::function<bool(int, int)>& isFloor);

}  // namespace media_test
