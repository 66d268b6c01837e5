// Runs the built game headless as a child process and checks what a person would see of start-up,
// the frame loop, pauses and program end: exit status, standard output, the log, the notices.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace kvn::test {
namespace {

// Fixture giving each test its own temporary folder; Run points the child's script, log and
// working folder at it, and Log reads back the log that run wrote there.
class ProgramRun : public ::testing::Test {
 protected:
  // Runs build/zorvik headless with the script, its temporary folder (and so its log) in tmp.
  ProcessResult Run(const std::string& script, ProcessOptions options = {}) {
    // With an empty script no KVN_SCRIPT is set, so the program runs without scripted events and
    // must be ended some other way, as the signal test does with a signal.
    if (!script.empty()) {
      WriteFile(tmp.File("script.txt"), script);
      options.env["KVN_SCRIPT"] = tmp.File("script.txt");
    }
    options.env["KVN_HEADLESS"] = "1";
    // TMPDIR and TMP both name tmp so that ErrorLog.txt lands where Log() reads it on either
    // platform.
    options.env["TMPDIR"] = tmp.path();
    options.env["TMP"] = tmp.path();  // Windows' temporary folder
    // A caller's working folder is kept; otherwise the start folder is tmp, which is where
    // relative shot paths and opengldriver.txt are looked up.
    if (options.workingDir.empty()) options.workingDir = tmp.path();
    return RunProcess({BuiltProgram("zorvik")}, options);
  }

  std::vector<std::string> Log() const { return SplitLines(ReadFile(tmp.File("ErrorLog.txt"))); }

  TempDir tmp;
};

// True when every expected line occurs in lines, in this order (other lines may come between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected, std::string* missing) {
  // The search resumes after the previous match, so each expected line needs its own occurrence:
  // lines {a, b, a} satisfy expected {a, a} (indices 0 and 2), but lines {a, b} do not. On failure
  // the first unmatched line is stored through missing, which must not be null.
  auto at = lines.begin();
  for (const std::string& line : expected) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) {
      *missing = line;
      return false;
    }
    // Stepping past the match keeps one log line from satisfying two expected entries.
    ++at;
  }
  return true;
}

TEST_F(ProgramRun, ClosingTheWindowEndsInOrderWithTheWholeLog) {
  const ProcessResult result = Run("3 close\n");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "exit\n");

  const std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty());
  // The first and last lines are checked exactly; InOrder below allows other lines between the
  // expected ones.
  EXPECT_EQ(log.front(), "Start new log...");
  EXPECT_EQ(log.back(), "kvn is shutdown");
  std::string missing;
  EXPECT_TRUE(InOrder(log,
                      {"Start new log...",
                       "timer",
                       "deva",
                       "deva init",
                       "WIN32 init video",
                       "get accurate timer - 1st call",
                       "flip - 1st call",
                       "init fbo",
                       "2D VP",
                       "OGRB init [OK]",
                       "Cptn",
                       "Network",
                       "Input",
                       "Window mode",
                       "Create DXin",
                       "reptr",
                       "getexe",
                       "cd",
                       "exepath=curdir= " KVN_BINARY_DIR,
                       "Init Finalized",
                       "Shutdown KVN",
                       "kvn is shutdown"},
                      &missing))
      << "missing or out of order: " << missing << "\n"
      << ReadFile(tmp.File("ErrorLog.txt"));
  // Either wording passes, because BGRA support depends on the driver the test runs on.
  const bool bgraLine = std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line == "BGRA ext supported" || line == "BGRA ext NOT supported";
  });
  EXPECT_TRUE(bgraLine);
  // rfind with position 0 is a starts-with test; the size limit itself varies by machine, so only
  // the prefix is checked.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& line) { return line.rfind("Texture size limit: ", 0) == 0; }));
}

TEST_F(ProgramRun, FocusLossPausesAndFocusReturnResumes) {
  const ProcessResult result = Run("5 focus lost\n20 focus gained\n25 close\n");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "pause loop in showscreen/hibernate\npause loop ended\nexit\n");
}

TEST_F(ProgramRun, ScriptedShotSavesThePresentedPicture) {
  const ProcessResult result = Run("2 shot " + tmp.File("frame2.png") + "\n3 close\n");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::string png = ReadFile(tmp.File("frame2.png"));
  ASSERT_GE(png.size(), 24u);
  // The PNG signature holds "PNG" at bytes 1 to 3, after a first non-ASCII byte.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Reads four bytes as a big-endian unsigned value, PNG's byte order for numbers.
  const auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  // Bytes 16 and 20 hold the IHDR width and height, so the shot is expected to be 640 by 480.
  EXPECT_EQ(be32(16), 640u);
  EXPECT_EQ(be32(20), 480u);
}

// The game changes into its media folder; a relative shot path still means the folder the program
// was started from.
TEST_F(ProgramRun, RelativeShotPathsStartFromTheStartFolder) {
  // The name takes the temporary folder's last path component, so each run's file is unique and a
  // shot left in the media folder by another run cannot make the check below fail.
  const std::string name = "shot-" + tmp.path().substr(tmp.path().rfind('/') + 1) + ".png";
  const ProcessResult result = Run("3 shot " + name + "\n4 close\n");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_FALSE(ReadFile(tmp.File(name)).empty());
  struct stat status;
  // A nonzero stat result means no such file exists in the media folder, which is the expected
  // outcome.
  EXPECT_NE(stat((BuiltProgram("Media/") + name).c_str(), &status), 0) << "the shot went into the media folder";
}

TEST_F(ProgramRun, QuitKeysEndTheProgram) {
  struct Case {
    const char* name;
    const char* script;
  };
  const Case cases[] = {
      {"Escape", "4 key 1 down\n"},
      {"Alt+F4", "4 key 56 down\n4 key 62 down\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult result = Run(c.script);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "exit\n");
    EXPECT_EQ(Log().back(), "kvn is shutdown");
  }
}

TEST_F(ProgramRun, TerminationSignalsCloseTheWindow) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no POSIX signals to send to a program";
#endif
  // With no script, only the signal ends the program; it is sent after one second, and the 30 s
  // timeout catches a program that ignores it.
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    ProcessOptions options;
    options.signal = signal;
    options.signalAfterSeconds = 1.0;
    options.timeoutSeconds = 30;
    const ProcessResult result = Run("", options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "exit\n");
    EXPECT_EQ(Log().back(), "kvn is shutdown");
  }
}

TEST_F(ProgramRun, MalformedScriptStopsBeforeStartUpNamingFileAndLine) {
  const ProcessResult result = Run("# a comment\n2 key 1 down\n3 jump\n");
  EXPECT_NE(result.exitStatus, 0);
  EXPECT_NE(result.err.find(tmp.File("script.txt") + ":3:"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
  struct stat info {};
  // No log file at all shows that start-up never began.
  EXPECT_NE(stat(tmp.File("ErrorLog.txt").c_str(), &info), 0) << "start-up must not have begun";
}

TEST_F(ProgramRun, WithoutDisplayOrHeadlessItSaysSoAndFails) {
#if defined(_WIN32)
  GTEST_SKIP() << "a Windows program always has its desktop";
#endif
  ProcessOptions options;
  // The program is started directly, not through Run, so KVN_HEADLESS is empty and there is no
  // display either.
  options.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"KVN_HEADLESS", ""}, {"TMPDIR", tmp.path()}};
  const ProcessResult result = RunProcess({BuiltProgram("zorvik")}, options);
  EXPECT_NE(result.exitStatus, 0);
  EXPECT_NE(result.err.find("KVN_HEADLESS"), std::string::npos) << result.err;
  // Exactly one newline: the complaint is a single line.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
}

// The renderer here draws in software; the notice file in the start folder decides the box text.
TEST_F(ProgramRun, SoftwareRendererNoticeUsesTheDriverFile) {
  // The first run, with no driver file, only finds out from the log whether the renderer is
  // software; on hardware the test is skipped.
  const ProcessResult plain = Run("2 close\n");
  const std::vector<std::string> log = Log();
  const bool software =
      std::find(log.begin(), log.end(), "*** OpenGL Software Emulation - update driver!") != log.end();
  if (!software) GTEST_SKIP() << "the OpenGL renderer here is not a software renderer";
  EXPECT_EQ(plain.err.find("No OpenGL Hardware Drivers"), std::string::npos);

  // An empty driver file still brings up the notice, with its default text.
  WriteFile(tmp.File("opengldriver.txt"), "");
  ProcessResult result = Run("2 close\n");
  EXPECT_NE(result.err.find("No OpenGL Hardware Drivers: Please update your GFX adapter's driver"), std::string::npos)
      << result.err;

  // 3000 characters with 'B' at index 2046 and 'C' at 2047: the expected text is 2046 'a's, then
  // 'B', then a newline, so the notice keeps the first 2047 characters and 'C' never appears.
  std::string longText(3000, 'a');
  longText[2046] = 'B';
  longText[2047] = 'C';
  WriteFile(tmp.File("opengldriver.txt"), longText);
  result = Run("2 close\n");
  EXPECT_NE(result.err.find(std::string(2046, 'a') + "B\n"), std::string::npos);
  EXPECT_EQ(result.err.find('C'), std::string::npos);
}

}  // namespace
}  // namespace kvn::test
