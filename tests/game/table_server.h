// A small HTTP server on the loopback interface for the game's online tests: it answers
// "/123/oerynread.php" with a table the test sets and every other path with "ok", under the status
// line the test sets, and records the path of every request it received. It can also play a hostile server: one that
// answers a byte a second, or one that sends without end.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorvik::test {

class TableServer {
 public:
  enum class Answer {
    kWhole,    // the whole answer at once, then the connection is closed
    kTrickle,  // one byte of the answer a second, until the client goes
    kFlood,    // the headers, then body bytes as fast as the client takes them, until it goes
  };

  TableServer();
  ~TableServer();
  int port() const { return port_; }
  void SetTable(const std::string& body);
  // How the table request and every other request are answered.
  void SetAnswers(Answer table, Answer others);
  // The status line of every answer ("HTTP/1.0 200 OK" until set); "" sends the body alone.
  void SetStatusLine(const std::string& line);
  std::vector<std::string> Paths();

 private:
  void Serve();
  void Reply(int client, const std::string& reply, Answer answer);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::string table_;
  Answer tableAnswer_ = Answer::kWhole;
  Answer otherAnswer_ = Answer::kWhole;
  std::string statusLine_ = "HTTP/1.0 200 OK";
  std::vector<std::string> paths_;
  std::thread thread_;
};

// A port on the loopback interface where nothing listens, for the rest of the process's life.
int RefusingPort();

// The downloaded table's text for (server value, name, score) entries, with or without "eof".
struct TableEntry {
  int serverValue;
  std::string name;
  std::string score;
};
std::string TableText(const std::vector<TableEntry>& entries, bool withEof = true);

}  // namespace zorvik::test
