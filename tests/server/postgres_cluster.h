// A throw-away PostgreSQL cluster for the server's tests: initdb in a fresh temporary folder (as
// the postgres user when the tests run as root), a server on a free loopback port with its socket
// in that folder, stopped and removed with the object, whatever the test's outcome.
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

  // Creates a database and its URI for the server.
  std::string NewDatabase(const std::string& name);
  // Runs `sql` in database `name`; false when it fails.
  bool Run(const std::string& name, const std::string& sql);
  std::string Uri(const std::string& name) const;
  int port() const { return port_; }

 private:
  int Command(const std::string& line) const;

  std::string folder_;
  std::string bin_;
  int port_ = 0;
  bool running_ = false;
};

}  // namespace hiscore_test
