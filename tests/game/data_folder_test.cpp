// Where a portable game keeps its own files: in its media folder while that folder takes new
// entries, else in the player's folder (%APPDATA%\Zorvik on Windows, $XDG_DATA_HOME/zorvik on
// Linux), made when missing.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "game/data_folders.h"
#include "runtime/files/file_system.h"
#include "runtime/files/platform_info.h"
#include "tests/support/test_support.h"

namespace zorvik {
namespace {

struct FolderCase {
  const char* name;
  bool probeTakenByAFile;    // stands for a media folder that refuses new entries
  bool probeLeftAsAFolder;   // a run that ended between making and removing its probe
  bool inPlayersFolder;
};

TEST(DataFolder, MediaFolderWhileWritableElseThePlayersFolder) {
  const FolderCase cases[] = {
      {"writable media folder", false, false, false},
      {"media folder refuses new entries", true, false, true},
      {"probe left by an interrupted run", false, true, false},
  };
  const std::filesystem::path start = std::filesystem::current_path();
  const bool windows = kvn::PlatformQuery("") == "WIN32";
  for (const FolderCase& c : cases) {
    const kvn::test::TempDir dir;
    const std::filesystem::path media = std::filesystem::path(dir.path()) / "Media";
    std::filesystem::create_directories(media);
    if (c.probeTakenByAFile) kvn::test::WriteFile((media / "zorvik-write-probe").string(), "x");
    if (c.probeLeftAsAFolder) std::filesystem::create_directory(media / "zorvik-write-probe");
    const std::filesystem::path players = std::filesystem::path(dir.path()) / "players";
    // Windows names its folders with "\": the game's paths have "/".
    std::string appData = players.string();
    if (windows) std::replace(appData.begin(), appData.end(), '/', '\\');
    setenv("APPDATA", appData.c_str(), 1);
    setenv("XDG_DATA_HOME", players.string().c_str(), 1);
    std::filesystem::current_path(dir.path());

    EnterMediaFolder();
    const std::string file = DataFile("briskwell.ini").c_str();
    const std::string current = kvn::GetCurrentDir().c_str();
    std::filesystem::current_path(start);
    unsetenv("APPDATA");
    unsetenv("XDG_DATA_HOME");

    EXPECT_EQ(std::filesystem::path(current), media / "") << c.name << ": the media folder is the current one";
    const std::filesystem::path own = players / (windows ? "Zorvik" : "zorvik");
    if (c.inPlayersFolder) {
      EXPECT_EQ(file, (own / "briskwell.ini").generic_string()) << c.name;
      EXPECT_TRUE(std::filesystem::is_directory(own)) << c.name;
    } else {
      EXPECT_EQ(file, "briskwell.ini") << c.name;
      EXPECT_FALSE(std::filesystem::exists(players)) << c.name;
      EXPECT_FALSE(std::filesystem::exists(media / "zorvik-write-probe")) << c.name << ": the probe is gone";
    }
  }
}

}  // namespace
}  // namespace zorvik
