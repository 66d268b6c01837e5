// The process and client helpers of the hiscore server tests.
#include "tests/server/server_process.h"
#include "protocol/hiscore_wire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>

#include "runtime/files/cipher_core.h"
#include "server/hiscore_store.h"
#include "server/hiscore_validation.h"
#include "tests/support/test_support.h"

namespace hiscore_test {

std::string ServerBinary() { return KVN_BINARY_DIR "/zorvik-hiscore"; }

std::set<std::string> StoredNames(const std::string& database) {
  const hiscore::OpenedStore opened = hiscore::OpenStore(database);
  EXPECT_TRUE(opened.store) << opened.error;
  std::set<std::string> names;
  bool ok = false;
  if (opened.store) {
    for (const auto& entry : opened.store->All(ok)) names.insert(entry.name);
  }
  return names;
}

WriteLock::WriteLock(const std::string& database) {
  if (sqlite3_open(database.c_str(), &db_) == SQLITE_OK) {
    held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
}

void WriteLock::Release() {
  if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  held_ = false;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  path_ =
      std::string(KVN_BINARY_DIR) + "/test-server-tmp/" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

// The server with its standard output and error both into the descriptor.
pid_t StartServer(const std::vector<std::string>& argv, int outputFd) {
  return kvn::test::StartChild(
      argv, {kvn::test::CopyDescriptor(outputFd, STDOUT_FILENO), kvn::test::CopyDescriptor(outputFd, STDERR_FILENO)});
}

// Without a matching status line only raw and closedByServer are filled in, and without the blank
// line that ends the headers, headers and body stay empty. The body is then cut to Content-Length,
// matched in any letter case: "Content-Length: 5" with 8 trailing bytes keeps the first 5, and a
// shorter body is left as it is.
HttpReply ParseReply(const std::string& raw, bool closed) {
  HttpReply reply;
  reply.closedByServer = closed;
  reply.raw = raw;
  std::smatch match;
  if (!std::regex_search(raw, match, std::regex("^HTTP/1\\.[01] (\\d{3})"))) return reply;
  reply.status = std::stoi(match[1]);
  const std::size_t headerEnd = raw.find("\r\n\r\n");
  if (headerEnd == std::string::npos) return reply;
  reply.headers = raw.substr(0, headerEnd);
  reply.body = raw.substr(headerEnd + 4);
  if (std::regex_search(reply.headers, match, std::regex("Content-Length: (\\d+)", std::regex::icase))) {
    reply.body = reply.body.substr(0, std::stoul(match[1]));
  }
  return reply;
}

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' for the shell that popen runs.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// Port 0 lets the kernel pick a free port, which WaitUntilListening reads back from the log. The
// parent closes its write end right after the start, so the reader gets end of file once the child
// side has closed it. If the pipe or the start fails, the constructor returns with no reader
// thread, and a startSeconds of 0 leaves the waiting to the caller.
ServerProcess::ServerProcess(const std::string& database, std::vector<std::string> args, int startSeconds) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  std::vector<std::string> argv = {ServerBinary(), "--listen", "127.0.0.1:0", "--db", database};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = StartServer(argv, fds[1]);
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return;
  }
  // The reader thread takes ownership of the read end and closes it when it is done.
  reader_ = std::thread([this, fd = fds[0]] { ReadOutput(fd); });
  if (startSeconds > 0) WaitUntilListening(startSeconds);
}

bool ServerProcess::WaitUntilListening(int seconds) {
  std::unique_lock lock(outputMutex_);
  const std::regex listening("listening on (?:127\\.0\\.0\\.1|\\[::\\]):(\\d+)");
  std::smatch match;
  outputChanged_.wait_for(lock, std::chrono::seconds(seconds),
                          [&] { return outputEnded_ || std::regex_search(output_, match, listening); });
  if (std::regex_search(output_, match, listening)) port_ = std::stoi(match[1]);
  return port_ > 0;
}

// The end of output stops the wait early, but the result is true only if the text is actually
// present.
bool ServerProcess::WaitForOutput(const std::string& text, int seconds) {
  std::unique_lock lock(outputMutex_);
  return outputChanged_.wait_for(lock, std::chrono::seconds(seconds), [&] {
    return output_.find(text) != std::string::npos || outputEnded_;
  }) && output_.find(text) != std::string::npos;
}

ServerProcess::~ServerProcess() {
  // Killing also reaps the child and joins the reader thread, which must happen before the
  // std::thread member is destroyed.
  if (pid_ > 0) Kill();
}

// Each chunk is appended under the mutex and every waiter is woken. read returns 0 once all copies
// of the pipe's write end are closed, and then outputEnded_ lets pending waits finish early.
void ServerProcess::ReadOutput(int fd) {
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    std::lock_guard lock(outputMutex_);
    output_.append(buffer, static_cast<std::size_t>(n));
    outputChanged_.notify_all();
  }
  close(fd);
  std::lock_guard lock(outputMutex_);
  outputEnded_ = true;
  outputChanged_.notify_all();
}

// Polls every 10 ms, so 15000 ms means up to 1500 checks. It returns the exit code after a normal
// exit and -1 after death by signal or a timeout. On a timeout the child is killed and reaped.
// Resetting pid_ to -1 makes any later Stop or Kill do nothing.
int ServerProcess::Wait(int timeoutMs) {
  int status = 0;
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (reader_.joinable()) reader_.join();
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    usleep(10'000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  if (reader_.joinable()) reader_.join();
  return -1;
}

int ServerProcess::Stop(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  return Wait(15'000);
}

void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // The exit result is discarded because the process is killed on purpose.
  Wait(15'000);
}

// Reads the VmRSS line from the Linux /proc status file. It returns 0 if the file cannot be
// opened, as when the process is gone, or if no VmRSS line appears.
long ServerProcess::ResidentKiB() const {
  FILE* status = fopen(("/proc/" + std::to_string(pid_) + "/status").c_str(), "r");
  if (!status) return 0;
  long kib = 0;
  char line[256];
  while (fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  }
  fclose(status);
  return kib;
}

std::vector<std::string> ServerProcess::OutputLines() {
  std::lock_guard lock(outputMutex_);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only newline-terminated lines are returned, so a trailing partial line is left out until its
  // newline arrives.
  for (std::size_t end; (end = output_.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(output_.substr(start, end - start));
  }
  return lines;
}

// Binding a chosen IPv4 source address before connecting lets a test appear to come from different
// addresses, while the destination is always the loopback address. It returns -1 if bind or
// connect fails.
int ConnectFrom(int port, const std::string& source) {
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(sock, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(sock);
    return -1;
  }
  return sock;
}

namespace {

// Sends the bytes `next` hands out (an empty view when there are no more) while reading what
// comes back, so that a server that answers before reading all of a huge request cannot leave
// both sides waiting.
HttpReply Exchange(int sock, const std::function<std::string_view()>& next, int timeoutMs) {
  // Non-blocking mode makes send and recv return EAGAIN instead of stalling, and poll decides when
  // each one can proceed.
  fcntl(sock, F_SETFL, O_NONBLOCK);
  std::string_view pending = next();
  std::string received;
  bool closed = false;
  for (;;) {
    // POLLOUT is asked for only while bytes remain, since an idle socket is almost always writable
    // and poll would return at once.
    pollfd watch{sock, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
    // A timeout or a poll error ends the exchange with whatever was received, and closed stays
    // false.
    if (poll(&watch, 1, timeoutMs) <= 0) break;
    if (watch.revents & POLLOUT) {
      const ssize_t n = send(sock, pending.data(), pending.size(), MSG_NOSIGNAL);
      if (n > 0) pending.remove_prefix(static_cast<std::size_t>(n));
      // A send error other than EAGAIN, such as a reset connection, drops the rest of the piece.
      // Since n is negative, next is not called, so sending stops for good.
      if (n < 0 && errno != EAGAIN) pending = {};
      if (pending.empty() && n >= 0) pending = next();
    }
    if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[65536];
      const ssize_t n = recv(sock, buffer, sizeof buffer, 0);
      if (n > 0) {
        received.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        closed = true;
        break;
      }
    }
  }
  // The socket is closed here on every path, so callers must not use it afterwards.
  close(sock);
  return ParseReply(received, closed);
}

}  // namespace

HttpReply RawRequest(int port, const std::string& request, int timeoutMs) {
  const int sock = ConnectFrom(port);
  if (sock < 0) return {};
  bool given = false;
  // The callback hands out the whole request once and then only empty views.
  return Exchange(
      sock,
      [&]() -> std::string_view {
        if (given) return {};
        given = true;
        return request;
      },
      timeoutMs);
}

// total counts the start bytes too. With a 100-byte start, a total of 200000 and 65536-byte
// blocks, the pieces are 100, 65536, 65536, 65536 and 3292, then an empty view.
HttpReply FloodRequest(int port, const std::string& start, const std::string& filler, std::size_t total,
                       int timeoutMs) {
  const int sock = ConnectFrom(port);
  if (sock < 0) return {};
  // The filler in blocks of about 64 KiB, so that each send moves a good amount.
  std::string block;
  while (block.size() < 65536) block += filler;
  std::size_t handed = 0;
  bool started = false;
  return Exchange(
      sock,
      [&]() -> std::string_view {
        if (!started) {
          started = true;
          handed = start.size();
          return start;
        }
        // The inner min keeps the subtraction from wrapping around when start alone is already
        // longer than total.
        const std::size_t size = std::min(block.size(), total - std::min(total, handed));
        handed += size;
        return std::string_view(block).substr(0, size);
      },
      timeoutMs);
}

// Sends nothing and only reads until close or timeout; the socket is closed afterwards.
HttpReply ReadReply(int sock, int timeoutMs) {
  return Exchange(
      sock, [] { return std::string_view(); }, timeoutMs);
}

std::string GameRequest(const std::string& path) {
  // Builds a fixed HTTP/1.0 request whose Host header has no space after the colon and whose
  // Accept and User-Agent values are fixed.
  return "GET " + path + " HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Kelvane\r\n\r\n";
}

std::string KeptAliveGet(const std::string& path, const std::string& extra) {
  // Each line in extra must end with its own CRLF, since only the final blank line is added here.
  return "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

// MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, and a zero or negative
// send gives false.
bool SendAll(int sock, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool Readable(int sock, int ms) {
  pollfd watch{sock, POLLIN, 0};
  // Also returns true on a hangup or an error, because poll counts any reported event.
  return poll(&watch, 1, ms) > 0;
}

// -i makes curl print the headers so that ParseReply can find the status line, and -s hides
// progress output. Every extra argument and the URL are shell-quoted. closed is passed as true
// because the output ends only when curl exits.
HttpReply Curl(int port, const std::string& pathAndQuery, const std::vector<std::string>& extra) {
  std::string command = "curl -s -i --max-time 20";
  for (const std::string& arg : extra) command += " " + ShellQuote(arg);
  command += " " + ShellQuote("http://127.0.0.1:" + std::to_string(port) + pathAndQuery);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string raw;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) raw.append(buffer, n);
  pclose(pipe);
  return ParseReply(raw, true);
}

// Runs the binary with only the given arguments, without the listen and database options
// ServerProcess adds, and collects the combined output until the pipe ends.
int RunServerToEnd(const std::vector<std::string>& args, std::string& output) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> argv = {ServerBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = StartServer(argv, fds[1]);
  close(fds[1]);
  // A server that starts serving instead of refusing its options is stopped, and fails the check.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watch{fds[0], POLLIN, 0};
    // When the 20 seconds run out or poll fails, the child is killed. The waitpid below then reaps
    // it, and death by signal gives -1.
    if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
      if (pid > 0) kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    // read returns 0 once every writer has closed the pipe, normally when the server has exited.
    if (n <= 0) break;
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The name and the score are each encrypted with the online key and hex-encoded into the isoud and
// eakcs query parameters.
std::string WritePath(const std::string& name, const std::string& score) {
  return "/123/oerynwrite.php?isoud=" + kvn::EncryptToHex(hiscore_wire::kOnlineKey, name) +
         "&eakcs=" + kvn::EncryptToHex(hiscore_wire::kOnlineKey, score);
}

}  // namespace hiscore_test
