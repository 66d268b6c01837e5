// libFuzzer target for the game's reader of the downloaded online table: any bytes as "global.ini"
// are read, sorted and copied into the ten online rows without ending the program, and the rows keep
// their ten places. Seeds: the tables the game tests write to fuzz-corpus/online_table/.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/game_state.h"
#include "game/online_hiscores.h"

namespace {

char scratchFolder[] = "/tmp/fuzz_online_table.XXXXXX";

std::string ScratchFile() { return std::string(scratchFolder) + "/global.ini"; }

void RemoveScratchFolder() {
  ::unlink(ScratchFile().c_str());
  ::rmdir(scratchFolder);
}

bool MakeScratchFolder() {
  static const bool made = ::mkdtemp(scratchFolder) != nullptr && std::atexit(RemoveScratchFolder) == 0;
  return made;
}

// The reader takes "global.ini" from the current folder; the fuzzer's own paths are relative to the
// start folder, so the call is made inside the scratch folder and the start folder comes back.
bool TakeTableInScratchFolder() {
  const int startFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (startFolder < 0 || ::chdir(scratchFolder) != 0) __builtin_trap();
  const bool taken = zorvik::TakeOnlineTable();
  if (::fchdir(startFolder) != 0) __builtin_trap();
  ::close(startFolder);
  return taken;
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
  // The game never keeps more than 64 KB of table.
  if (size > 64 * 1024 || !MakeScratchFolder()) return 0;
  FILE* file = std::fopen(ScratchFile().c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;
  zorvik::DimHiScoreArrays();
  if (TakeTableInScratchFolder() &&
      (zorvik::OnlineScores.dim0 != 10 || zorvik::OnlineNames.dim0 != 10 || zorvik::OnlineEntries.dim0 < 1))
    __builtin_trap();
  ReleaseTables();
  return 0;
}
