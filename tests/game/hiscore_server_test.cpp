// The hiscore server's choice: command line over environment over the player's settings file over
// the build's default, each wrong value refused by name; and the built game run with each source,
// asking the server it names, leaving the settings file as it was and refusing wrong values before
// it starts.
#include "game/hiscore_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/table_server.h"
#include "tests/support/game_copy.h"
#include "tests/support/test_support.h"

namespace zorvik::test {
namespace {

using kvn::test::ReadFile;
using kvn::test::WriteFile;

TEST(HiScoreServerChoice, SourcesInOrderAndWrongValuesByName) {
  const kvn::test::TempDir tmp;
  const std::string good = tmp.File("good.ini");
  const std::string bad = tmp.File("bad.ini");
  const std::string other = tmp.File("other.ini");
  const std::string huge = tmp.File("huge.ini");
  const std::string missing = tmp.File("missing.ini");
  WriteFile(good, "; the player's settings\nhiscore = scores.example:8080\n");
  WriteFile(bad, "hiscore=scores.example:99999\n");
  WriteFile(other, "[sound]\nvolume=3\n");
  WriteFile(huge, "hiscore=a.example\n" + std::string(70 * 1024, ';') + "\n");
  struct Case {
    const char* commandLine;
    const char* host;
    const char* port;
    std::string file;
    std::string expected;  // "HOST:PORT" whole, or the start of the error
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, missing, "localhost:80"},
      {nullptr, nullptr, nullptr, "", "localhost:80"},
      {nullptr, nullptr, nullptr, other, "localhost:80"},
      {nullptr, nullptr, nullptr, good, "scores.example:8080"},
      {nullptr, "env.example", nullptr, good, "env.example:8080"},
      {nullptr, nullptr, "9000", good, "scores.example:9000"},
      {nullptr, "", "", good, "scores.example:8080"},
      {"cli.example", "env.example", "9000", good, "cli.example:80"},
      {"127.0.0.1:8081", nullptr, nullptr, bad, bad + ": hiscore = 'scores.example:99999'"},
      {"cli.example:8081", nullptr, nullptr, good, "cli.example:8081"},
      {"cli.example", nullptr, nullptr, good, "cli.example:80"},  // not the file's port
      {nullptr, nullptr, "0", missing, "ZORVIK_HISCORE_PORT '0'"},
      {nullptr, nullptr, "80x", missing, "ZORVIK_HISCORE_PORT '80x'"},
      {nullptr, "a b", nullptr, missing, "ZORVIK_HISCORE_HOST 'a b'"},
      {nullptr, "host:81", nullptr, missing, "ZORVIK_HISCORE_HOST 'host:81'"},
      {"host:", nullptr, nullptr, missing, "--hiscore 'host:'"},
      {":80", nullptr, nullptr, missing, "--hiscore ':80'"},
      {"host/path", nullptr, nullptr, missing, "--hiscore 'host/path'"},
      {nullptr, nullptr, nullptr, huge, huge + ": larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    const HiScoreServerChoice choice = ChooseHiScoreServer(c.commandLine, c.host, c.port, c.file);
    const std::string got = choice.ok ? choice.server.host + ":" + std::to_string(choice.server.port) : choice.error;
    EXPECT_TRUE(choice.ok ? got == c.expected : got.rfind(c.expected, 0) == 0)
        << got << " for " << (c.commandLine ? c.commandLine : "-") << " " << (c.host ? c.host : "-") << " "
        << (c.port ? c.port : "-") << " " << c.file;
    EXPECT_EQ(got.find('\n'), std::string::npos) << got;
  }
  // Reading never writes: the files are as they were.
  EXPECT_EQ(ReadFile(good), "; the player's settings\nhiscore = scores.example:8080\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(HiScoreServerChoice, SettingsFileFollowsXdgConfigHome) {
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = savedConfig != nullptr ? savedConfig : "";
  const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(SettingsFilePath(), "/cfg/zorvik/zorvik.ini");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the base directory rules say
  setenv("HOME", "/home/player", 1);
#ifdef _WIN32
  const std::string savedAppData = std::getenv("APPDATA") != nullptr ? std::getenv("APPDATA") : "";
  setenv("APPDATA", "C:\\Users\\player\\AppData\\Roaming", 1);
  EXPECT_EQ(SettingsFilePath(), "C:/Users/player/AppData/Roaming/Zorvik/zorvik.ini");
  setenv("APPDATA", savedAppData.c_str(), 1);
#else
  EXPECT_EQ(SettingsFilePath(), "/home/player/.config/zorvik/zorvik.ini");
#endif
  setenv("HOME", savedHome.c_str(), 1);
  if (savedConfig != nullptr) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

// The built game with a settings file, asking whichever server its sources name first.
TEST(HiScoreServerChoice, TheGameAsksTheServerItsSourcesName) {
  TableServer server;
  server.SetTable(TableText({{1, "SERVER", "5"}}));
  const std::string served = "127.0.0.1:" + std::to_string(server.port());
  const std::string refusing = "127.0.0.1:" + std::to_string(RefusingPort());
  struct Case {
    std::string settings;  // hiscore= in zorvik.ini; empty: no file
    std::vector<std::string> arguments;
    std::string portVariable;
    bool asked;
  };
  const Case cases[] = {
      {served, {}, "", true},
      {refusing, {"--hiscore", served}, "", true},
      {refusing, {"--hiscore=" + served}, "", true},
      {served, {}, std::to_string(RefusingPort()), false},
      {"", {}, std::to_string(server.port()), true},  // localhost, the build's host, is the server's
  };
  for (const Case& c : cases) {
    kvn::test::TempDir tmp;
    const std::string game = kvn::test::CopyGameWithLowScores(tmp);
    const std::string settings = tmp.File("config/zorvik/zorvik.ini");
    const std::string text = "[]\r\nhiscore=" + c.settings + "\r\n";
    if (!c.settings.empty()) {
      std::filesystem::create_directories(tmp.File("config/zorvik"));
      WriteFile(settings, text);
    }
    WriteFile(tmp.File("script.txt"), "5 close\n");
    kvn::test::ProcessOptions options;
    options.env = {{"KVN_HEADLESS", "1"},
                   {"KVN_SCRIPT", tmp.File("script.txt")},
                   {"TMPDIR", tmp.path()},
                   {"TMP", tmp.path()},
                   {"XDG_CONFIG_HOME", tmp.File("config")},
                   {"ZORVIK_HISCORE_HOST", ""},
                   {"ZORVIK_HISCORE_PORT", c.portVariable}};
    options.workingDir = tmp.path();
    std::vector<std::string> argv{game + "/zorvik"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const size_t before = server.Paths().size();
    const kvn::test::ProcessResult result = kvn::test::RunProcess(argv, options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(server.Paths().size() > before, c.asked) << "'" << c.settings << "' " << c.portVariable;
    if (!c.settings.empty()) {
      EXPECT_EQ(ReadFile(settings), text) << "the game wrote its settings file";
    }
  }
}

TEST(HiScoreServerChoice, TheGameRefusesAWrongValueInOneLineBeforeItStarts) {
  kvn::test::TempDir tmp;
  std::filesystem::create_directories(tmp.File("config/zorvik"));
  WriteFile(tmp.File("config/zorvik/zorvik.ini"), "hiscore=scores.example:http\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string portVariable;
    std::string config;
    std::string error;
  };
  const Case cases[] = {
      {{"--hiscore", "a b"}, "", "", "zorvik: --hiscore takes HOST or HOST:PORT"},
      {{"--hiscore"}, "", "", "zorvik: --hiscore needs HOST or HOST:PORT"},
      {{}, "65536", "", "zorvik: ZORVIK_HISCORE_PORT '65536' is not a port"},
      {{}, "", tmp.File("config"), "zorvik: " + tmp.File("config/zorvik/zorvik.ini") + ": hiscore = "},
  };
  for (const Case& c : cases) {
    kvn::test::ProcessOptions options;
    options.env = {{"KVN_HEADLESS", "1"},
                   {"TMPDIR", tmp.path()},
                   {"TMP", tmp.path()},  // Windows' temporary folder
                   {"XDG_CONFIG_HOME", c.config.empty() ? tmp.File("none") : c.config},
                   {"ZORVIK_HISCORE_HOST", ""},
                   {"ZORVIK_HISCORE_PORT", c.portVariable}};
    std::vector<std::string> argv{kvn::test::BuiltProgram("zorvik")};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const kvn::test::ProcessResult result = kvn::test::RunProcess(argv, options);
    EXPECT_EQ(result.exitStatus, 2) << c.error;
    EXPECT_EQ(result.err.rfind(c.error, 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(tmp.File("ErrorLog.txt"))) << "the runtime started";
  }
  const kvn::test::ProcessResult help = kvn::test::RunProcess({kvn::test::BuiltProgram("zorvik"), "--help"}, {});
  EXPECT_NE(help.out.find("--hiscore HOST[:PORT]"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace zorvik::test
