// Helpers shared by the tests: temporary folders, whole-file reads and writes, running a built
// program as a child process with its own environment and capturing its output. Nothing of the
// runtime: the runtime started inside a test is headless_runtime.h, program ends program_end.h.
#pragma once

#include <gtest/gtest.h>

#include <functional>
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
  double signalAfterSeconds = 0;           // counted from the start, or from when signalAfterFile appeared
  std::string signalAfterFile;             // when set, the time counts from this file's first bytes
};

// On Windows a program's ".exe" may be left out, as there, its output's CR LF line ends come as LF, and
// `signal` must be 0: Windows has no signals to send (the tests of signal handling are POSIX-only).
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options);

#ifndef _WIN32
// What a child started by StartChild finds at one of its descriptors, set in the order given: a copy
// of one of this process's descriptors (source), or else the file at path opened with flags and mode.
struct ChildDescriptor {
  int target;
  int source;
  std::string path;
  int flags;
  unsigned mode;
};
inline ChildDescriptor CopyDescriptor(int source, int target) { return {target, source, "", 0, 0}; }
inline ChildDescriptor OpenDescriptor(int target, const std::string& path, int flags, unsigned mode = 0) {
  return {target, -1, path, flags, mode};
}

// Starts the program (looked up on PATH when its name has no '/') with the descriptors set; its
// process id, or -1 when it cannot start. The caller waits for it.
int StartChild(const std::vector<std::string>& argv, const std::vector<ChildDescriptor>& descriptors);

// Runs body in a forked copy of this process, which ends at once with the code body returns, and
// waits for it: that code, or -1 when the child could not be made or did not end by itself.
int RunInChild(const std::function<int()>& body);
#endif

// A new, empty folder under the system's temporary folder (TempDir's).
std::string MakeTempFolder();

// Keeps a test's input as a seed of the fuzz target of that name (build/fuzz-corpus/TARGET/NAME), so
// that the fuzzers start from the shapes the tests know.
void WriteFuzzSeed(const std::string& target, const std::string& name, const std::string& bytes);

// Full path of a program built beside the game (build/zorvik, build/zorvik-hiscore, ...).
std::string BuiltProgram(const std::string& name);

// Anonymous resident memory of this process in kB (RssAnon of /proc/self/status); -1 when unknown.
long RssAnonKb();

// Leaves about 48 MB of freed blocks in the allocator's heap, held there by one block above them
// that the caller frees (std::free) once done; the blocks were written, so they are resident.
void* LeaveFreedHeap();

}  // namespace kvn::test
