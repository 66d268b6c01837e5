// Helpers shared by the tests: temporary folders, whole-file reads and writes, and running a built
// program as a child process with its own environment, capturing its output.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kvn::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
std::vector<std::string> SplitLines(const std::string& text);

struct ProcessResult {
  int exitStatus = -1;  // the exit code, or 128 + signal number
  bool timedOut = false;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::map<std::string, std::string> env;  // added to the environment; an empty value removes the name
  std::string workingDir;                  // empty: the current folder
  double timeoutSeconds = 60;              // then the child is killed
  int signal = 0;                          // sent once after signalAfterSeconds when nonzero
  double signalAfterSeconds = 0;
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

// The runtime started in this process, headless on the virtual clock, with its temporary folder (and
// so its log) in a folder of its own and an optional automation script. The previous TMPDIR comes
// back when the object goes. The runtime starts once per process; CTest runs each test in its own.
class HeadlessRuntime {
 public:
  HeadlessRuntime() = default;
  ~HeadlessRuntime();
  HeadlessRuntime(const HeadlessRuntime&) = delete;
  HeadlessRuntime& operator=(const HeadlessRuntime&) = delete;

  // False when the process cannot start or no window came up. settings, when given, runs after the
  // project settings are reset to their defaults, as a program's settings function would.
  bool Start(const char* title, const std::string& script = "", void (*settings)() = nullptr);
  const TempDir& tmp() const { return tmp_; }

 private:
  TempDir tmp_;
  std::string previousTmpdir_;
  bool hadTmpdir_ = false;
  bool started_ = false;
};

// Full path of a program built beside the game (build/zorvik, build/zorvik-hiscore, ...).
std::string BuiltProgram(const std::string& name);

}  // namespace kvn::test
