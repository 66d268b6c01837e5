// The runtime's end handler, run in child processes: in debug mode the end report goes to the log
// once, however often EndProgram is called during the end; then "exit" and status 0, or the error's
// code when KVN_ERROR_STATUS=1 asks for it. An end inside the settings function, before start-up,
// goes the same way and runs the quit callback once; after start-up the settings file is written
// back after the quit callback, with what it put there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/app/callbacks.h"
#include "runtime/app/entry.h"
#include "runtime/app/settings.h"
#include "runtime/app/shutdown.h"
#include "runtime/base/end_handler.h"
#include "runtime/base/log.h"
#include "runtime/files/files.h"
#include "runtime/values/error_state.h"
#include "tests/support/test_support.h"

namespace kvn {
namespace {

// The folder for a death test's log. On Windows the child runs the test again from its start, so it
// takes the parent's folder from the environment instead of making one of its own; EndOfChild
// forgets it in the parent.
constexpr const char* kFolderVariable = "KVN_TEST_END_FOLDER";

std::string FolderForTheChild(const test::TempDir& own) {
  if (const char* parent = std::getenv(kFolderVariable)) return parent;
  const std::string folder = own.path() + "/";
  setenv(kFolderVariable, folder.c_str(), 1);
  return folder;
}

void EndOfChild() { unsetenv(kFolderVariable); }

TEST(RuntimeEndDeath, DebugModeReportOnceThenExitAndStatusZero) {
  const test::TempDir folder;
  const std::string folderText = FolderForTheChild(folder);
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // so that the death test sees standard output
        setenv("TMPDIR", folderText.c_str(), 1);
        setenv("TMP", folderText.c_str(), 1);  // Windows' temporary folder
        ResetLog();
        SetEndHandler(EndRuntimeProgram);
        ProjectSettings().debugMode = 1;
        std::atexit([] {
          EndProgram();
          std::fputs("second end returned\n", stderr);
        });
        SetLastError(9);
        EndProgram();
      },
      testing::ExitedWithCode(0), "^exit\nsecond end returned\n$");
  EndOfChild();
  const std::string text = test::ReadFile(folder.File("ErrorLog.txt"));
  const std::string report = "-End On Line\n9\n-1\n0\n0\n";
  EXPECT_NE(text.find(report), std::string::npos) << text;
  EXPECT_EQ(text.find("-End On Line"), text.rfind("-End On Line")) << text;
}

// The exit status stays 0 unless KVN_ERROR_STATUS=1 asks for the error code of an end on an error;
// an ordinary end after an error the program went on from stays 0 even then.
TEST(RuntimeEndDeath, AnEndOnAnErrorExitsWithItsCodeWhenAskedTo) {
  const test::TempDir folder;
  const std::string folderText = FolderForTheChild(folder);
  struct Case {
    const char* name;
    const char* variable;  // KVN_ERROR_STATUS; null: unset
    bool fatal;            // an array access out of bounds, else an ordinary end after code 3
    int status;
  };
  const Case cases[] = {{"asked", "1", true, 9},
                        {"not-asked", nullptr, true, 0},
                        {"other-value", "yes", true, 0},
                        {"ordinary-end", "1", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          setenv("TMPDIR", folderText.c_str(), 1);
          setenv("TMP", folderText.c_str(), 1);  // Windows' temporary folder
          if (c.variable != nullptr) {
            setenv("KVN_ERROR_STATUS", c.variable, 1);
          } else {
            unsetenv("KVN_ERROR_STATUS");
          }
          ResetLog();
          SetEndHandler(EndRuntimeProgram);
          SetLastError(3);
          if (c.fatal) {
            RtArray<double> values;
            DimArray(values, 2);
            values(5) = 1;
          }
          EndProgram();
        },
        testing::ExitedWithCode(c.status), "");
  }
  EndOfChild();
}

double QuitCallback() {
  std::fputs("quit callback\n", stderr);
  std::fflush(stderr);  // ahead of "exit": standard error into a pipe is buffered on Windows
  EndProgram();         // an end under way: returns at once
  return 0;
}

void SettingsThatEndInDebugMode() {
  ProjectSettings().debugMode = 1;
  SetScriptPosition(4, 12);
  SetLastError(9);
  EndProgram();
}

void SettingsThatEnd() {
  SetLastError(9);
  EndProgram();
}

double MainThatMustNotRun() {
  std::fputs("main program ran\n", stderr);
  return 0;
}

TEST(RuntimeEndDeath, AnEndInsideTheSettingsFunctionRunsTheQuitCallbackAndTheReport) {
  static const ScriptFunctionEntry kFunctions[] = {{QuitCallback, "KVN_ON_QUIT"}, {nullptr, nullptr}};
  struct Case {
    void (*settings)();
    bool report;
  };
  for (const Case& c : {Case{SettingsThatEndInDebugMode, true}, Case{SettingsThatEnd, false}}) {
    const test::TempDir folder;
    const std::string folderText = FolderForTheChild(folder);
    const ProgramDefinition program{c.settings, MainThatMustNotRun, kFunctions};
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);  // so that the death test sees standard output
          setenv("TMPDIR", folderText.c_str(), 1);
          setenv("TMP", folderText.c_str(), 1);  // Windows' temporary folder
          unsetenv("KVN_SCRIPT");
          ResetLog();  // the log in this folder, not where an earlier run in this process had it
          SetEndHandler(nullptr);
          char name[] = "zorvik";
          char* argv[2] = {};
          argv[0] = name;
          ProgramEntry(1, argv, program);
        },
        testing::ExitedWithCode(0), "^quit callback\nexit\n$");
    EndOfChild();
    const std::string log = test::ReadFile(folder.File("ErrorLog.txt"));
    EXPECT_EQ(log.find("-End On Line\n9\n11\n12\n4\n") != std::string::npos, c.report) << log;
    EXPECT_EQ(log.find("Shutdown KVN"), std::string::npos) << log;  // no engine: the end stops there
  }
}

void PlainSettings() {}

double MainThatChangesSettingsAndEnds() {
  OpenSettingsFile(RtString(std::getenv(kFolderVariable)) + "progress.ini");
  PutSetting("game", "level", "3");
  EndProgram();
  return 0;
}

double SaveScoreOnQuit() {
  PutSetting("game", "score", "120");
  return 0;
}

TEST(RuntimeEndDeath, TheQuitCallbackMayStillChangeTheSettingsFile) {
  static const ScriptFunctionEntry kFunctions[] = {{SaveScoreOnQuit, "KVN_ON_QUIT"}, {nullptr, nullptr}};
  const test::TempDir folder;
  const std::string folderText = FolderForTheChild(folder);
  const ProgramDefinition program{PlainSettings, MainThatChangesSettingsAndEnds, kFunctions};
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // so that the death test sees standard output
        setenv("TMPDIR", folderText.c_str(), 1);
        setenv("TMP", folderText.c_str(), 1);  // Windows' temporary folder
        unsetenv("KVN_SCRIPT");
        ResetLog();
        SetEndHandler(nullptr);
        char name[] = "zorvik";
        char* argv[2] = {};
        argv[0] = name;
        ProgramEntry(1, argv, program);
      },
      testing::ExitedWithCode(0), "exit\n$");
  EndOfChild();
  EXPECT_EQ(test::ReadFile(folder.File("progress.ini")), "[game]\r\nlevel=3\r\nscore=120\r\n");
}

}  // namespace
}  // namespace kvn
