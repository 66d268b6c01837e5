// libFuzzer target for the game's hiscore file loader: any bytes as "briskwell.ini" are read into
// the local table without ending the program, and the table keeps its ten rows.
// Seeds: the files the game tests write to fuzz-corpus/hiscore_file/.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game_state.h"
#include "game/hiscore_table.h"

namespace {

char scratchFolder[] = "/tmp/fuzz_hiscore_file.XXXXXX";

std::string ScratchFile() { return std::string(scratchFolder) + "/briskwell.ini"; }

void RemoveScratchFolder() {
  ::unlink(ScratchFile().c_str());
  ::rmdir(scratchFolder);
}

bool MakeScratchFolder() {
  static const bool made = ::mkdtemp(scratchFolder) != nullptr && std::atexit(RemoveScratchFolder) == 0;
  return made;
}


// Every input starts from freshly dimensioned tables and gives their storage back at its end, so
// that the leak check sees no growth from one input to the next.
void ReleaseTables() {
  zorvik::HiScores = {};
  zorvik::HiScoreNames = {};
  zorvik::HiScoreSent = {};
  zorvik::OnlineScores = {};
  zorvik::OnlineNames = {};
  zorvik::OnlineEntries = {};
  zorvik::HiScoreFile = {};
  zorvik::LineText = {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16 || !MakeScratchFolder()) return 0;
  FILE* file = std::fopen(ScratchFile().c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;
  zorvik::DimHiScoreArrays();
  zorvik::HiScoreFile = ScratchFile().c_str();
  zorvik::SetDefaultHiScores();
  zorvik::LoadHiScores();
  if (zorvik::HiScores.dim0 != 10 || zorvik::HiScoreNames.dim0 != 10 || zorvik::HiScoreSent.dim0 != 10) __builtin_trap();
  ReleaseTables();
  return 0;
}
