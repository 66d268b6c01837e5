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

// Full path of a program built beside the game (build/zorvik, build/zorvik-hiscore, ...).
std::string BuiltProgram(const std::string& name);

}  // namespace kvn::test
