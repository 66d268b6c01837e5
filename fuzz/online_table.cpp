// libFuzzer target for the game's reader of the downloaded online table: any bytes as "global.ini"
// are read, sorted and copied into the ten online rows without ending the program, and the rows keep
// their ten places. Seeds: the tables the game tests write to fuzz-corpus/online_table/.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/game_fuzz_support.h"
#include "game/online_hiscores.h"

namespace {

// The reader takes "global.ini" from the current folder; the fuzzer's own paths are relative to the
// start folder, so the call is made inside the scratch folder and the start folder comes back.
bool TakeTableInScratchFolder() {
  const int startFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (startFolder < 0 || ::chdir(fuzz::ScratchPlace().folder.c_str()) != 0) __builtin_trap();
  const bool taken = zorvik::TakeOnlineTable();
  if (::fchdir(startFolder) != 0) __builtin_trap();
  ::close(startFolder);
  return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The game never keeps more than 64 KB of table.
  if (size > 64 * 1024 || fuzz::ScratchFolder("online_table", "global.ini").empty()) return 0;
  if (!fuzz::WriteScratchFile(data, size)) return 0;
  zorvik::DimHiScoreArrays();
  if (TakeTableInScratchFolder() &&
      (zorvik::OnlineScores.dim0 != 10 || zorvik::OnlineNames.dim0 != 10 || zorvik::OnlineEntries.dim0 < 1))
    __builtin_trap();
  fuzz::ReleaseGameTables();
  return 0;
}
