// Child processes and temporary folders on POSIX: fork and exec with pipes read through poll, signals
// for the tests of the runtime's signal handling; programs started with descriptors of their own, and
// test code run in a forked child.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "tests/support/test_support.h"

namespace kvn::test {

std::string MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvn-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer in place, so pattern ends up as the name of the
  // folder it created.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int outPipe[2];
  int errPipe[2];
  // O_CLOEXEC closes these ends at exec in the child. The dup2 copies at descriptors 1 and 2 lack
  // the flag and survive. Children started elsewhere in the process do not inherit the pipes.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) _exit(126);
    // These changes happen in the forked copy only, so the test process's environment stays as it
    // was. An empty value unsets the variable.
    for (const auto& [name, value] : options.env) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so argv[0] must be a path to the program. If exec returns, the
    // child exits with 127; a failed chdir exits with 126, so the two can be told apart.
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent closes its write ends, so a read returns end of file once the child and anything
  // that inherited the pipes have closed them.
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
  // A signal of 0 means there is none to send, so the signal steps are skipped.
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
    // The time left is taken before the signal shortens the wait. A child that is still running at
    // the deadline is killed, and its status is then reaped below.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    // While a signal is pending, poll waits at most until 1 ms past its time, or 20 ms while still
    // watching the file. For example, with 5 s left and the signal due in 300 ms, poll waits 301
    // ms. The extra millisecond makes up for rounding down to milliseconds, so the loop wakes at
    // or after signalAt.
    if (!signalSent) {
      left = std::min(left, signalTimed ? std::chrono::duration_cast<std::chrono::milliseconds>(signalAt - now) +
                                              std::chrono::milliseconds(1)
                                        : std::chrono::milliseconds(20));
    }
    // A time-out or an interrupted poll just loops, so the times are worked out again.
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts too, so a pipe whose writer closed is read once more, gets 0, and is
      // closed. A read error (n < 0) closes the pipe as well.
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
  // After a time-out, pipes that are still open are closed here.
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Like a shell, a child ended by a signal reports 128 plus the signal number, so one killed with
  // SIGKILL at the deadline gives 137.
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Unlike RunProcess, posix_spawnp searches PATH and the child inherits this environment unchanged.
// The file actions run in the order given: a source of 0 or above is duplicated onto target,
// otherwise path is opened at target with flags and mode. It returns the pid, or -1 on failure;
// waiting for the child is left to the caller.
int StartChild(const std::vector<std::string>& argv, const std::vector<ChildDescriptor>& descriptors) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const ChildDescriptor& descriptor : descriptors) {
    if (descriptor.source >= 0) {
      posix_spawn_file_actions_adddup2(&actions, descriptor.source, descriptor.target);
    } else {
      posix_spawn_file_actions_addopen(&actions, descriptor.target, descriptor.path.c_str(), descriptor.flags,
                                       static_cast<mode_t>(descriptor.mode));
    }
  }
  pid_t pid = -1;
  // posix_spawnp reports failure as a nonzero error number, not through errno.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The body's return value becomes the exit status, so only its low 8 bits come back; a body
// returning -1 gives 255, unlike the -1 for a failed fork or a child ended by a signal. _exit
// skips the copy's atexit handlers and static destructors.
int RunInChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(body());
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace kvn::test
