// libFuzzer target for the game's hiscore file loader: any bytes as "briskwell.ini" are read into
// the local table without ending the program, and the table keeps its ten rows.
// Seeds: the files the game tests write to fuzz-corpus/hiscore_file/.
#include <cstddef>
#include <cstdint>

#include "fuzz/game_fuzz_support.h"
#include "game/hiscore_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16 || fuzz::ScratchFolder("hiscore_file", "briskwell.ini").empty()) return 0;
  if (!fuzz::WriteScratchFile(data, size)) return 0;
  zorvik::DimHiScoreArrays();
  zorvik::HiScoreFile = fuzz::ScratchPlace().file.c_str();
  zorvik::SetDefaultHiScores();
  zorvik::LoadHiScores();
  if (zorvik::HiScores.dim0 != 10 || zorvik::HiScoreNames.dim0 != 10 || zorvik::HiScoreSent.dim0 != 10)
    __builtin_trap();
  fuzz::ReleaseGameTables();
  return 0;
}
