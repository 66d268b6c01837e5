// The throw-away PostgreSQL cluster of the server tests, driven through its own programs.
#include "tests/server/postgres_cluster.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace hiscore_test {
namespace {

int FreePort() {
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(sock);
  return port;
}

}  // namespace

std::string PostgresCluster::BinaryFolder() {
  std::error_code ignored;
  std::string newest;
  for (const auto& version : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored)) {
    const std::string bin = version.path().string() + "/bin";
    if (std::filesystem::exists(bin + "/initdb") && std::filesystem::exists(bin + "/pg_ctl") && bin > newest)
      newest = bin;
  }
  return newest;
}

PostgresCluster::PostgresCluster() : bin_(BinaryFolder()) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorvik-pg-XXXXXX";
  if (mkdtemp(pattern.data())) folder_ = pattern;
}

PostgresCluster::~PostgresCluster() {
  Stop();
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

int PostgresCluster::Command(const std::string& line) const {
  // PostgreSQL refuses to run as root; the folder then belongs to its own user.
  const std::string command = (geteuid() == 0 ? "runuser -u postgres -- " : "") + line + " >>" + folder_ + "/log 2>&1";
  return std::system(command.c_str());
}

bool PostgresCluster::Start(std::string& error) {
  if (bin_.empty() || folder_.empty()) {
    error = bin_.empty() ? "PostgreSQL is not installed" : "no temporary folder";
    return false;
  }
  if (geteuid() == 0 && std::system(("chown postgres: " + folder_).c_str()) != 0) {
    error = "cannot give " + folder_ + " to the postgres user";
    return false;
  }
  if (Command(bin_ + "/initdb -N -A trust -U postgres -E UTF8 --locale=C.UTF-8 -D " + folder_ + "/data") != 0) {
    error = "initdb failed; see " + folder_ + "/log";
    return false;
  }
  port_ = FreePort();
  if (!Restart()) {
    error = "the cluster did not start; see " + folder_ + "/log";
    return false;
  }
  // The destructor stops the cluster whatever the test's outcome; this watch stops it too when
  // the test process is killed (a time-out) before its destructors can run.
  const std::string stop =
      (geteuid() == 0 ? "runuser -u postgres -- " : "") + bin_ + "/pg_ctl -m immediate -D " + folder_ + "/data stop";
  const std::string watch = "(while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do sleep 1; done; " + stop +
                            "; rm -rf " + folder_ + ") </dev/null >/dev/null 2>&1 &";
  if (std::system(watch.c_str()) != 0) {
    error = "cannot watch the test process";
    return false;
  }
  return true;
}

bool PostgresCluster::Restart() {
  const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k " + folder_ +
                              " -c fsync=off -c max_connections=50";
  running_ = Command(bin_ + "/pg_ctl -w -t 60 -D " + folder_ + "/data -o '" + options + "' start") == 0;
  return running_;
}

bool PostgresCluster::Stop() {
  if (!running_) return true;
  running_ = Command(bin_ + "/pg_ctl -w -t 60 -m fast -D " + folder_ + "/data stop") != 0;
  return !running_;
}

std::string PostgresCluster::Uri(const std::string& name) const {
  return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

bool PostgresCluster::Run(const std::string& name, const std::string& sql) {
  PGconn* conn = PQconnectdb(Uri(name).c_str());
  PGresult* result = PQexec(conn, sql.c_str());
  const bool ok = PQstatus(conn) == CONNECTION_OK && result &&
                  (PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK);
  PQclear(result);
  PQfinish(conn);
  return ok;
}

std::string PostgresCluster::NewDatabase(const std::string& name) {
  return Run("postgres", "CREATE DATABASE " + name) ? Uri(name) : "";
}

}  // namespace hiscore_test
