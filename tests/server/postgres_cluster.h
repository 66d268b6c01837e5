// A throw-away PostgreSQL cluster for the server's tests: initdb in a fresh temporary folder (as
// the postgres user when the tests run as root), a server listening only on a Unix socket in that
// folder (no port to find free, none shared with another test), stopped and removed with the
// object, whatever the test's outcome. It can be frozen (every process stopped) and thawed.
#pragma once

#include <string>

namespace hiscore_test {

class PostgresCluster {
 public:
  // Where the PostgreSQL programs are; empty when PostgreSQL is not installed.
  static std::string BinaryFolder();

  PostgresCluster();
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // Makes and starts the cluster; false with `error` set when it cannot.
  bool Start(std::string& error);
  // Fast shutdown (clients are disconnected) and start again, on the same port and data.
  bool Stop();
  bool Restart();
  // SIGSTOP to every process of the cluster: connections stay open and new ones are taken into
  // the socket's queue, but nothing is answered. Thaw sends SIGCONT.
  bool Freeze();
  bool Thaw();

  // Creates a database and its URI for the server.
  std::string NewDatabase(const std::string& name);
  // Runs `sql` in database `name`; false when it fails.
  bool Run(const std::string& name, const std::string& sql);
  std::string Uri(const std::string& name) const;

 private:
  int Command(const std::string& line) const;
  bool SignalAll(int signal);

  std::string folder_;
  std::string bin_;
  bool running_ = false;
  bool frozen_ = false;
};

}  // namespace hiscore_test
