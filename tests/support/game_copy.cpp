// The game copy for end-to-end runs.
#include "tests/support/game_copy.h"

#include <filesystem>

#include "game/hiscore_table.h"
#include "runtime/files/cipher_core.h"

namespace kvn::test {

// Each line is a frame number, then an event. A key goes down and comes up a frame or two later.
// The name is typed as text, then a key is pressed and released to confirm it, at frame 407,
// before the title is due by frame 430.
const char* const kPlayAndEnterE2E =
    "30 key 2 down\n32 key 2 up\n"                                        // start a game
    "105 key 32 down\n106 key 32 up\n140 key 208 down\n141 key 208 up\n"  // walk for bones
    "180 key 203 down\n181 key 203 up\n240 key 200 down\n241 key 200 up\n"
    "310 key 2 down\n312 key 2 up\n"                   // quit to game over
    "400 text E2E\n405 key 28 down\n407 key 28 up\n";  // the name

std::string CopyGameWithLowScores(const TempDir& tmp, bool sent) {
  const std::string game = tmp.File("game");
  std::filesystem::create_directories(game);
#if defined(_WIN32)
  std::filesystem::copy_file(BuiltProgram("zorvik.exe"), game + "/zorvik.exe");
#else
  std::filesystem::copy_file(BuiltProgram("zorvik"), game + "/zorvik");
#endif
  // remove ignores a file that is not there, so a build folder without an earlier table or result
  // copies just as well.
  std::filesystem::copy(KVN_BINARY_DIR "/Media", game + "/Media", std::filesystem::copy_options::recursive);
  for (const char* stale : {"/Media/global.ini", "/Media/result"}) std::filesystem::remove(game + stale);
  std::string table;
  // Ten rows of three fields each: a name, a score and a sent flag. Row i is named LOW<i> and
  // scores i+1, so row 0 is LOW0 with 1 and row 9 is LOW9 with 10. Each field is encrypted on its
  // own and written as a hex line ending in CR LF, so the file holds 30 lines.
  for (int i = 0; i < 10; ++i) {
    for (const std::string& field : {"LOW" + std::to_string(i), std::to_string(i + 1), std::string(sent ? "1" : "0")})
      table += EncryptToHex(zorvik::kHiScoreFileKey, field) + "\r\n";
  }
  WriteFile(game + "/Media/briskwell.ini", table);
  return game;
}

ProcessResult RunGameCopy(const std::string& game, const TempDir& tmp, const std::string& script, int hiscorePort,
                          ProcessOptions options) {
  WriteFile(tmp.File("script.txt"), script);
  // insert leaves a key that the options already hold untouched; that is how a variable set by the
  // caller wins over these defaults.
  options.env.insert({{"KVN_HEADLESS", "1"},
                      {"KVN_SCRIPT", tmp.File("script.txt")},
                      {"TMPDIR", tmp.path()},
                      {"TMP", tmp.path()},  // the temporary folder on Windows, for the log
                      {"ZORVIK_HISCORE_HOST", "127.0.0.1"},
                      {"ZORVIK_HISCORE_PORT", std::to_string(hiscorePort)}});
  // With the working folder in tmp, relative paths the game writes land in the test's folder, not
  // in the game copy.
  options.workingDir = tmp.path();
  return RunProcess({game + "/zorvik"}, options);
}

}  // namespace kvn::test
