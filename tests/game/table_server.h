// A small HTTP server on the loopback interface for the game's online tests: it answers
// "/123/oerynread.php" with a table the test sets and every other path with "ok", and records the
// path of every request it received.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorvik::test {

class TableServer {
 public:
  TableServer();
  ~TableServer();
  int port() const { return port_; }
  void SetTable(const std::string& body);
  std::vector<std::string> Paths();

 private:
  void Serve();

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::string table_;
  std::vector<std::string> paths_;
  std::thread thread_;
};

// A port on the loopback interface where nothing listens.
int RefusingPort();

// The downloaded table's text for (server value, name, score) entries, with or without "eof".
struct TableEntry {
  int serverValue;
  std::string name;
  std::string score;
};
std::string TableText(const std::vector<TableEntry>& entries, bool withEof = true);

}  // namespace zorvik::test
