// The built game started without its media folder, or with one that lacks files: it says so in
// one line naming the folder (standard error and log) and ends, with status 0, or with the error's
// code when KVN_ERROR_STATUS=1 asks for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/game_copy.h"
#include "tests/support/test_support.h"

namespace zorvik::test {
namespace {

TEST(MediaCheck, MissingMediaAreSaidInOneLineAndEndTheGame) {
  struct Case {
    const char* name;
    std::vector<std::string> removed;  // from the game copy's Media
    std::string errorStatus;           // KVN_ERROR_STATUS; "" unset
    std::string said;                  // after "Zorvik cannot start: its media folder GAME/Media"
    int status;
  };
  const Case cases[] = {
      {"no-folder", {""}, "", " is missing", 0},
      {"no-folder-status-asked", {""}, "1", " is missing", 3},
      {"two-files", {"osric/map.png", "woof3.wav"}, "", " lacks osric/map.png, woof3.wav", 0},
      {"five-files",
       {"font16.png", "osric/Bone.png", "woof1.wav", "woof2.wav", "music.mp3"},
       "1",
       " lacks font16.png, osric/Bone.png, music.mp3 and 2 more",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvn::test::TempDir tmp;
    const std::string game = kvn::test::CopyGameWithLowScores(tmp);
    for (const std::string& file : c.removed) std::filesystem::remove_all(game + "/Media/" + file);
    kvn::test::ProcessOptions options;
    options.env["KVN_ERROR_STATUS"] = c.errorStatus;
    const kvn::test::ProcessResult result = kvn::test::RunGameCopy(game, tmp, "100 close\n", 1, options);
    ASSERT_FALSE(result.timedOut);
    std::string folder = game + "/Media";
#ifdef _WIN32
    std::replace(folder.begin(), folder.end(), '/', '\\');  // as Windows names its folders
#endif
    const std::string line = "Zorvik cannot start: its media folder " + folder + c.said;
    EXPECT_EQ(result.err, line + "\n");
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out, "exit\n");
    const std::string log = kvn::test::ReadFile(tmp.File("ErrorLog.txt"));
    EXPECT_NE(log.find(line + "\n"), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace zorvik::test
