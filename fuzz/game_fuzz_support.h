// Shared by the fuzz targets of the game's own file readers: one scratch folder of the target's under
// /tmp (made on first use, removed with its file at exit) that each input is written into, and the
// game's tables given back after each input, so that the leak check sees no growth between inputs.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game_state.h"

namespace fuzz {

struct Scratch {
  std::string folder;
  std::string file;
};

inline Scratch& ScratchPlace() {
  static Scratch place;
  return place;
}

// The scratch folder (named after the target) holding fileName; empty when it cannot be made.
inline const std::string& ScratchFolder(const char* target, const char* fileName) {
  static const bool made = [&] {
    std::string pattern = std::string("/tmp/fuzz_") + target + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    ScratchPlace() = {pattern, pattern + "/" + fileName};
    return std::atexit([] {
             ::unlink(ScratchPlace().file.c_str());
             ::rmdir(ScratchPlace().folder.c_str());
           }) == 0;
  }();
  static const std::string none;
  return made ? ScratchPlace().folder : none;
}

// Writes the input as the scratch file; false when it could not be written whole.
inline bool WriteScratchFile(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(ScratchPlace().file.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

inline void ReleaseGameTables() {
  zorvik::HiScores = {};
  zorvik::HiScoreNames = {};
  zorvik::HiScoreSent = {};
  zorvik::OnlineScores = {};
  zorvik::OnlineNames = {};
  zorvik::OnlineEntries = {};
  zorvik::HiScoreFile = {};
  zorvik::LineText = {};
}

}  // namespace fuzz
