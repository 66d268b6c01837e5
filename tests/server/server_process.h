// Test helpers for the hiscore server: the real zorvik-hiscore process on a free loopback port,
// a raw-socket HTTP client that sends exactly the bytes it is given, curl, and the database seen
// from outside the server (its stored names, a write lock held on it).
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace hiscore_test {

// A fresh empty folder under the build tree, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct HttpReply {
  int status = 0;  // 0 when no status line came back
  std::string headers;
  std::string body;
  bool closedByServer = false;  // the server ended the connection (rather than our time-out)
  std::string raw;              // every byte received
};

// Runs zorvik-hiscore with `args` (after --listen 127.0.0.1:0, which "--listen [::]:0" among them
// replaces), waits (up to `startSeconds`; 0:
// not at all, see WaitUntilListening) for its "listening" line and keeps collecting its standard
// output and standard error.
class ServerProcess {
 public:
  // `database` is a file path or a postgresql:// URI.
  ServerProcess(const std::string& database, std::vector<std::string> args = {}, int startSeconds = 10);
  ~ServerProcess();  // SIGKILL when still running

  int port() const { return port_; }
  // Waits up to `seconds` for the "listening" line; true once it came.
  bool WaitUntilListening(int seconds);
  // Waits up to `seconds` for a line of output holding `text`.
  bool WaitForOutput(const std::string& text, int seconds);
  pid_t pid() const { return pid_; }
  // The server's resident memory now, from /proc (VmRSS), in KiB; 0 when it cannot be read.
  long ResidentKiB() const;
  bool started() const { return port_ > 0; }
  // Sends `signal` (SIGTERM or SIGINT), then returns the exit status (or -1 when the process did
  // not exit normally).
  int Stop(int signal = 15);
  void Kill();
  std::vector<std::string> OutputLines();

 private:
  void ReadOutput(int fd);
  int Wait(int timeoutMs);

  pid_t pid_ = -1;
  int port_ = 0;
  std::mutex outputMutex_;
  std::condition_variable outputChanged_;
  std::string output_;
  bool outputEnded_ = false;
  std::thread reader_;
};

// Sends `request` as it stands and reads the answer until the server closes the connection or
// `timeoutMs` passes without data.
HttpReply RawRequest(int port, const std::string& request, int timeoutMs = 5000);

// Sends `start`, then `filler` over and over up to `total` bytes in all, reading at the same
// time; stops early when the server closes the connection. For requests too large to build.
HttpReply FloodRequest(int port, const std::string& start, const std::string& filler, std::size_t total,
                       int timeoutMs = 10000);

// A connected, blocking TCP socket from `source` (an address of the loopback range) to the
// server; -1 when the connection could not be made.
int ConnectFrom(int port, const std::string& source = "127.0.0.1");

// What arrives on `sock` until the server closes it or `timeoutMs` passes without data; then
// closes `sock`.
HttpReply ReadReply(int sock, int timeoutMs);

// The request exactly as the game's HTTP client builds it.
std::string GameRequest(const std::string& path);

// A kept-alive HTTP/1.1 GET of `path`, with `extra` header lines (each ending in CRLF).
std::string KeptAliveGet(const std::string& path, const std::string& extra = "");

// Sends all of `bytes` on the blocking `sock`; false when the connection failed first.
bool SendAll(int sock, const std::string& bytes);

// True when `sock` has something to read (or was closed) within `ms`.
bool Readable(int sock, int ms);

// curl's answer: status and body. `extra` holds further curl arguments.
HttpReply Curl(int port, const std::string& pathAndQuery, const std::vector<std::string>& extra = {});

// Runs zorvik-hiscore with `args` to its end: its exit status, and in `output` what it wrote to
// standard output and standard error.
int RunServerToEnd(const std::vector<std::string>& args, std::string& output);

// The names of every row stored in the database (a file path or a postgresql:// URI).
std::set<std::string> StoredNames(const std::string& database);

// Another process's write transaction on an SQLite database file: no writer gets the lock while it
// lasts.
class WriteLock {
 public:
  explicit WriteLock(const std::string& database);
  ~WriteLock() { Release(); }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool held() const { return held_; }
  void Release();

 private:
  sqlite3* db_ = nullptr;
  bool held_ = false;
};

std::string ServerBinary();
std::string WritePath(const std::string& name, const std::string& score);

}  // namespace hiscore_test
