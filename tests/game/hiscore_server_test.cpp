// The hiscore server's choice: command line over environment over the player's settings file over
// the build's default, each wrong value refused by name on one short line; the settings file read by
// its one rule, what it passes over said; and the built game run with each source, asking the
// server it names, leaving the settings file as it was, saying what it passed over and refusing
// wrong values before it starts.
#include "game/hiscore_server.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/command_line.h"
#include "tests/game/table_server.h"
#include "tests/support/game_copy.h"
#include "tests/support/test_support.h"

namespace zorvik::test {
namespace {

using kvn::test::ReadFile;
using kvn::test::WriteFile;

// Each case gives the four sources, and its expected text is either the whole "HOST:PORT" or only
// the start of the refusal.
TEST(HiScoreServerChoice, SourcesInOrderAndWrongValuesByName) {
  const kvn::test::TempDir tmp;
  const std::string good = tmp.File("good.ini");
  const std::string bad = tmp.File("bad.ini");
  const std::string other = tmp.File("other.ini");
  const std::string huge = tmp.File("huge.ini");
  const std::string missing = tmp.File("missing.ini");
  // A comment line and spaces around '=' must not stop the key from being read.
  WriteFile(good, "; the player's settings\nhiscore = scores.example:8080\n");
  // Port 99999 is out of range; the case below expects this refusal even though its command line
  // names a full server, so the file is still read and checked.
  WriteFile(bad, "hiscore=scores.example:99999\n");
  // A key inside a section is not read, so this file leaves the build's default in force.
  WriteFile(other, "[sound]\nvolume=3\n");
  // Its first line is valid; only the size, past 64 KiB, makes the refusal.
  WriteFile(huge, "hiscore=a.example\n" + std::string(70 * 1024, ';') + "\n");
  struct Case {
    const char* commandLine;
    const char* host;
    const char* port;
    std::string file;
    std::string expected;  // "HOST:PORT" whole, or the start of the error
  };
  // Traced precedence: an environment host over the file keeps the file's port 8080, and an
  // environment port keeps the file's host. Empty environment values count as unset. A command
  // line host without a port takes 80, not the file's or the environment's port.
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
    // A success must match whole; a refusal only needs to begin with the expected text, since its
    // wording goes on.
    EXPECT_TRUE(choice.ok ? got == c.expected : got.rfind(c.expected, 0) == 0)
        << got << " for " << (c.commandLine ? c.commandLine : "-") << " " << (c.host ? c.host : "-") << " "
        << (c.port ? c.port : "-") << " " << c.file;
    // Every result, refusals included, must fit on one line.
    EXPECT_EQ(got.find('\n'), std::string::npos) << got;
  }
  // Reading never writes: the files are as they were.
  EXPECT_EQ(ReadFile(good), "; the player's settings\nhiscore = scores.example:8080\n");
  // Reading a missing settings file must not create it.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// One rule for every settings file: any size over 64 KiB refused alike, lines read whole, the
// byte-order mark taken, and whatever is passed over (a file that is none, a key in a section) said
// in one line naming it.
TEST(HiScoreServerChoice, TheSettingsFileIsReadByOneRule) {
  namespace fs = std::filesystem;
  const kvn::test::TempDir tmp;
  const std::string line = "hiscore=file.example:81\n";
  struct Case {
    std::string name;
    std::string text;      // the file's bytes, unless made otherwise below
    std::string expected;  // "HOST:PORT" whole, or the start of the error
    std::string note;      // what the one note holds; "" for none
  };
  // The line is 24 bytes, so "at-the-limit" totals exactly 65536 bytes and is read, while
  // "over-the-limit" has one more byte and is refused. A leading '!' in an expected error stands
  // for the file's path.
  const std::vector<Case> cases = {
      {"plain", line, "file.example:81", ""},
      {"at-the-limit", line + std::string(64 * 1024 - line.size() - 1, ';') + "\n", "file.example:81", ""},
      {"over-the-limit", line + std::string(64 * 1024 - line.size(), ';') + "\n", "!: larger than 64 KiB", ""},
      {"3-GiB", "", "!: larger than 64 KiB", ""},
      // A reader of 1024-byte pieces would take the tail of this comment for a line of its own.
      {"long-comment", ";" + std::string(1023, 'x') + "hiscore=tail.example:9\n", "localhost:80", ""},
      {"long-value", "hiscore=" + std::string(1100, 'a') + ".example\n", "!: hiscore = 'aaaa", ""},
      {"byte-order-mark", "\xEF\xBB\xBF" + line, "file.example:81", ""},
      {"crlf-and-case", "; mine\r\n[]\r\n  HiScore = file.example:81 \r\n", "file.example:81", ""},
      {"in-a-section", "[net]\n" + line, "localhost:80", "line 2: hiscore in section [net] not read"},
      {"unknown-key", "hiscroe=file.example\n", "localhost:80", "line 1: unknown key 'hiscroe'"},
      {"no-key", "file.example\n", "localhost:80", "line 1: 'file.example' is not KEY=VALUE"},
      {"folder", "", "localhost:80", ": a folder, not a settings file"},
#ifndef _WIN32
      {"fifo", "", "localhost:80", ": not a regular file"},
      {"link-to-dev-zero", "", "localhost:80", ": not a regular file"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tmp.File(c.name + ".ini");
    if (c.name == "3-GiB") {
      WriteFile(path, line);
      // The size must be refused before the contents are read; reading 3 GiB would take the whole
      // run.
      fs::resize_file(path, uintmax_t{3} << 30);  // sparse: no disk space taken
    } else if (c.name == "folder") {
      fs::create_directory(path);
#ifndef _WIN32
    } else if (c.name == "fifo") {
      // Opening a FIFO for reading blocks until a writer appears, so the test hangs unless the
      // file is refused as not regular first.
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (c.name == "link-to-dev-zero") {
      // The link leads to an endless stream of bytes; only a check of the target's kind gives a
      // result here.
      fs::create_symlink("/dev/zero", path);
#endif
    } else {
      WriteFile(path, c.text);
    }
    // Only the file is a source here, so a file that is passed over leaves localhost:80.
    const HiScoreServerChoice choice = ChooseHiScoreServer(nullptr, nullptr, nullptr, path);
    const std::string got = choice.ok ? choice.server.host + ":" + std::to_string(choice.server.port) : choice.error;
    std::string expected = c.expected;
    if (expected[0] == '!') expected = path + expected.substr(1);
    EXPECT_TRUE(choice.ok ? got == expected : got.rfind(expected, 0) == 0) << got;
    EXPECT_EQ(got.find('\n'), std::string::npos);
    // Whatever the file holds, the answer stays short: the "long-value" case shows its 1100-byte
    // host cut.
    EXPECT_LT(got.size(), path.size() + 200);
    if (c.note.empty()) {
      // Passed over quietly means no note at all, not an empty one.
      EXPECT_TRUE(choice.notes.empty()) << choice.notes.front();
    } else {
      ASSERT_EQ(choice.notes.size(), 1u);
      // A note starts with the file's path and then says what was passed over.
      EXPECT_EQ(choice.notes[0].rfind(path, 0), 0u) << choice.notes[0];
      EXPECT_NE(choice.notes[0].find(c.note), std::string::npos) << choice.notes[0];
      EXPECT_EQ(choice.notes[0].find('\n'), std::string::npos);
    }
  }
}

// Values from outside are shown on one short line: control characters escaped, long values cut.
TEST(HiScoreServerChoice, RefusalsShowValuesEscapedAndCut) {
  const std::string longValue(131000, 'a');
  // The newline, carriage return, escape sequence and bell must come out as the visible escapes in
  // the expected refusal, never as raw control bytes.
  const char* badLine[] = {"zorvik", "--hiscore", "a\nb\r\x1b[2J\a"};
  EXPECT_EQ(ParseCommandLine(3, badLine, nullptr).text,
            "zorvik: --hiscore takes HOST or HOST:PORT with PORT from 1 to 65535, not 'a\\nb\\r\\x1b[2J\\x07'; see "
            "zorvik --help\n");
  const char* longLine[] = {"zorvik", "--hiscore", longValue.c_str()};
  const std::string refusal = ParseCommandLine(3, longLine, nullptr).text;
  // A 131000-byte value is cut to its first 64 characters plus "...", and its full length is given
  // in bytes.
  EXPECT_NE(refusal.find("'" + std::string(64, 'a') + "...' (131000 bytes)"), std::string::npos) << refusal;
  EXPECT_LT(refusal.size(), 200u);
  // A newline inside an environment value is escaped too, keeping the refusal on one line.
  EXPECT_EQ(ChooseHiScoreServer(nullptr, nullptr, "80\n81", "").error,
            "ZORVIK_HISCORE_PORT '80\\n81' is not a port from 1 to 65535");
  EXPECT_EQ(
      ChooseHiScoreServer(nullptr, "\t\xc2\x85h\xc3\xa9\xff", nullptr, "").error,
      "ZORVIK_HISCORE_HOST '\\t\\xc2\\x85h\xc3\xa9\\xff' is not a host name");  // é kept, U+0085 and a stray byte not
}

TEST(HiScoreServerChoice, SettingsFileFollowsXdgConfigHome) {
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  // The value is copied at once, because a later setenv may invalidate the pointer getenv
  // returned; savedConfig is used afterwards only to test for null.
  const std::string saved = savedConfig != nullptr ? savedConfig : "";
  const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  // An absolute XDG_CONFIG_HOME gives base + "/zorvik/zorvik.ini".
  EXPECT_EQ(SettingsFilePath(), "/cfg/zorvik/zorvik.ini");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the base directory rules say
  setenv("HOME", "/home/player", 1);
#ifdef _WIN32
  const std::string savedAppData = std::getenv("APPDATA") != nullptr ? std::getenv("APPDATA") : "";
  setenv("APPDATA", "C:\\Users\\player\\AppData\\Roaming", 1);
  // The backslashes of APPDATA come back as "/", and the folder here is "Zorvik", capitalized.
  EXPECT_EQ(SettingsFilePath(), "C:/Users/player/AppData/Roaming/Zorvik/zorvik.ini");
  setenv("APPDATA", savedAppData.c_str(), 1);
#else
  // With XDG_CONFIG_HOME passed over, the path falls back to HOME + "/.config".
  EXPECT_EQ(SettingsFilePath(), "/home/player/.config/zorvik/zorvik.ini");
#endif
  // The environment is put back so that later tests in the same process see the values they
  // started with.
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
  // The served server records each request path; a run whose sources point at the refusing port
  // must add none.
  const std::string refusing = "127.0.0.1:" + std::to_string(RefusingPort());
  struct Case {
    std::string settings;  // hiscore= in zorvik.ini; empty: no file
    std::vector<std::string> arguments;
    std::string portVariable;
    bool asked;
  };
  // The command line beats the file in both the "--hiscore X" and the "--hiscore=X" forms. An
  // environment port beats the file's port even when the file names the served address. With no
  // file, the build's host plus the environment's port reaches the server.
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
    // Written with CRLF endings after an empty "[]" header, which, as in the "crlf-and-case" case
    // above, does not hide the key that follows.
    const std::string text = "[]\r\nhiscore=" + c.settings + "\r\n";
    if (!c.settings.empty()) {
      std::filesystem::create_directories(tmp.File("config/zorvik"));
      WriteFile(settings, text);
    }
    WriteFile(tmp.File("script.txt"), "5 close\n");
    kvn::test::ProcessOptions options;
    // XDG_CONFIG_HOME inside the temporary folder keeps the player's own settings out; the empty
    // host variable counts as unset.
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
    // Asking is judged by whether new request paths arrived during this run, since the server
    // lives across all the cases.
    const size_t before = server.Paths().size();
    const kvn::test::ProcessResult result = kvn::test::RunProcess(argv, options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(server.Paths().size() > before, c.asked) << "'" << c.settings << "' " << c.portVariable;
    if (!c.settings.empty()) {
      // The game must leave its settings file byte for byte as it was written, CRLF endings
      // included.
      EXPECT_EQ(ReadFile(settings), text) << "the game wrote its settings file";
    }
  }
}

// What the game passes over in its settings file it says once on standard error and in its log.
TEST(HiScoreServerChoice, TheGameSaysWhatOfItsSettingsFileItPassedOver) {
  kvn::test::TempDir tmp;
  std::filesystem::create_directories(tmp.File("config/zorvik"));
  const std::string settings = tmp.File("config/zorvik/zorvik.ini");
  WriteFile(settings, "[net]\nhiscore=scores.example\n");
  WriteFile(tmp.File("script.txt"), "5 close\n");
  kvn::test::ProcessOptions options;
  options.env = {{"KVN_HEADLESS", "1"},       {"KVN_SCRIPT", tmp.File("script.txt")},  {"TMPDIR", tmp.path()},
                 {"TMP", tmp.path()},         {"XDG_CONFIG_HOME", tmp.File("config")}, {"ZORVIK_HISCORE_HOST", ""},
                 {"ZORVIK_HISCORE_PORT", "1"}};
  options.workingDir = tmp.path();
  const kvn::test::ProcessResult result = kvn::test::RunProcess({kvn::test::BuiltProgram("zorvik")}, options);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string note =
      settings + " line 2: hiscore in section [net] not read; it belongs before the first [section]";
  // Standard error must hold that one note and nothing else, prefixed by the program's name.
  EXPECT_EQ(result.err, "zorvik: " + note + "\n");
  EXPECT_NE(ReadFile(tmp.File("ErrorLog.txt")).find(note + "\n"), std::string::npos);
}

TEST(HiScoreServerChoice, TheGameRefusesAWrongValueInOneLineBeforeItStarts) {
  kvn::test::TempDir tmp;
  std::filesystem::create_directories(tmp.File("config/zorvik"));
  // "http" is not a number, so the file's value is refused when the file is read.
  WriteFile(tmp.File("config/zorvik/zorvik.ini"), "hiscore=scores.example:http\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string portVariable;
    std::string config;
    std::string error;
  };
  // Only the last case points XDG_CONFIG_HOME at the folder holding the bad file; the others point
  // it at a missing "none" folder, so only their own wrong value is refused.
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
    // Refusals exit with status 2, and each one writes exactly one line to standard error and
    // nothing to standard output.
    EXPECT_EQ(result.exitStatus, 2) << c.error;
    EXPECT_EQ(result.err.rfind(c.error, 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
    // ErrorLog.txt is written by a started runtime, so its absence shows that the refusal came
    // before start-up.
    EXPECT_FALSE(std::filesystem::exists(tmp.File("ErrorLog.txt"))) << "the runtime started";
  }
  // The help text must list the option with its HOST[:PORT] form.
  const kvn::test::ProcessResult help = kvn::test::RunProcess({kvn::test::BuiltProgram("zorvik"), "--help"}, {});
  EXPECT_NE(help.out.find("--hiscore HOST[:PORT]"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace zorvik::test
