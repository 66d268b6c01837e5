// Temporary folders, file helpers and child processes for the tests.
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kvn::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvn-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : options.env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);

  ProcessResult result;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::duration<double>(options.timeoutSeconds);
  const auto signalDelay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(options.signalAfterSeconds));
  // With a file to wait for, the signal's time is set once the file has bytes (looked at every 20 ms).
  bool signalTimed = options.signalAfterFile.empty();
  auto signalAt = start + signalDelay;
  bool signalSent = options.signal == 0;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto now = std::chrono::steady_clock::now();
    if (!signalSent && !signalTimed) {
      struct stat file;
      if (stat(options.signalAfterFile.c_str(), &file) == 0 && file.st_size > 0) {
        signalTimed = true;
        signalAt = now + signalDelay;
      }
    }
    if (!signalSent && signalTimed && now >= signalAt) {
      kill(pid, options.signal);
      signalSent = true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (!signalSent) {
      left = std::min(left, signalTimed ? std::chrono::duration_cast<std::chrono::milliseconds>(signalAt - now) +
                                              std::chrono::milliseconds(1)
                                        : std::chrono::milliseconds(20));
    }
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void WriteFuzzSeed(const std::string& target, const std::string& name, const std::string& bytes) {
  const std::filesystem::path folder = std::filesystem::path(KVN_BINARY_DIR) / "fuzz-corpus" / target;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  WriteFile((folder / name).string(), bytes);
}

std::string BuiltProgram(const std::string& name) { return std::string(KVN_BINARY_DIR) + "/" + name; }

long RssAnonKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    long kb = -1;
    if (std::sscanf(line.c_str(), "RssAnon: %ld", &kb) == 1) return kb;
  }
  return -1;
}

void* LeaveFreedHeap() {
  // Blocks below the size the allocator maps on its own, so that they stay in its heap when freed.
  constexpr size_t kBlock = 32 * 1024;
  constexpr size_t kCount = 1536;
  std::vector<void*> blocks;
  for (size_t i = 0; i < kCount; ++i) {
    void* block = std::malloc(kBlock);
    if (block == nullptr) break;
    std::memset(block, static_cast<int>(i), kBlock);
    blocks.push_back(block);
  }
  if (blocks.empty()) return nullptr;
  for (size_t i = 0; i + 1 < blocks.size(); ++i) std::free(blocks[i]);
  return blocks.back();
}

}  // namespace kvn::test
