// The throw-away PostgreSQL cluster of the server tests, driven through its own programs.
#include "tests/server/postgres_cluster.h"

#include <libpq-fe.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace hiscore_test {

// Returns the bin folder under /usr/lib/postgresql that holds both initdb and pg_ctl and sorts
// greatest as a string. The result is empty when none exists or the folder cannot be read, since
// errors go into `ignored`.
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

// On a failed mkdtemp, folder_ stays empty and Start reports that there is no temporary folder.
PostgresCluster::PostgresCluster() : bin_(BinaryFolder()) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorvik-pg-XXXXXX";
  if (mkdtemp(pattern.data())) folder_ = pattern;
}

// Stops the server before removing the folder that holds its data and socket.
PostgresCluster::~PostgresCluster() {
  Stop();
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

// Returns std::system's status; every command's output is appended to the cluster's log file.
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
  // The chown comes first so that initdb, run as postgres, can create the data folder inside.
  if (geteuid() == 0 && std::system(("chown postgres: " + folder_).c_str()) != 0) {
    error = "cannot give " + folder_ + " to the postgres user";
    return false;
  }
  // The options are: no fsync (-N), trust login for all, superuser "postgres", UTF-8.
  if (Command(bin_ + "/initdb -N -A trust -U postgres -E UTF8 --locale=C.UTF-8 -D " + folder_ + "/data") != 0) {
    error = "initdb failed; see " + folder_ + "/log";
    return false;
  }
  if (!Restart()) {
    error = "the cluster did not start; see " + folder_ + "/log";
    return false;
  }
  // The destructor stops the cluster whatever the test's outcome; this watch stops it too when
  // the test process is killed (a time-out) before its destructors can run.
  const std::string stop =
      (geteuid() == 0 ? "runuser -u postgres -- " : "") + bin_ + "/pg_ctl -m immediate -D " + folder_ + "/data stop";
  // A frozen cluster is thawed first, or it would not take the stop.
  const std::string pidFile = folder_ + "/data/postmaster.pid";
  // The first line of postmaster.pid is the postmaster's pid. Its children are found through ps
  // and resumed along with it.
  const std::string thaw = "pm=$(head -n 1 " + pidFile + "); [ -n \"$pm\" ] && kill -CONT $pm $(ps -o pid= --ppid $pm)";
  // The subshell runs in the background, so system returns at once. It polls every second until
  // the test's pid is gone, then thaws, stops with immediate mode and removes the folder.
  const std::string watch = "(while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do sleep 1; done; " + thaw +
                            "; " + stop + "; rm -rf " + folder_ + ") </dev/null >/dev/null 2>&1 &";
  if (std::system(watch.c_str()) != 0) {
    error = "cannot watch the test process";
    return false;
  }
  return true;
}

bool PostgresCluster::Restart() {
  // The port only names the socket file in the cluster's own folder.
  const std::string options = "-c listen_addresses= -p 5432 -k " + folder_ + " -c fsync=off -c max_connections=50";
  // The -w option makes pg_ctl wait up to 60 seconds for the server to accept connections;
  // running_ keeps the outcome.
  running_ = Command(bin_ + "/pg_ctl -w -t 60 -D " + folder_ + "/data -o '" + options + "' start") == 0;
  return running_;
}

// Signals the postmaster and its direct children, found by scanning /proc for processes whose
// parent pid is the postmaster's. Returns false when there is no pid file or any kill fails.
bool PostgresCluster::SignalAll(int signal) {
  pid_t postmaster = 0;
  std::ifstream(folder_ + "/data/postmaster.pid") >> postmaster;
  if (postmaster <= 0) return false;
  std::vector<pid_t> pids = {postmaster};
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (comm) state ppid ...": the command may hold blanks, its closing parenthesis ends it.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    // std::stoi cannot throw here because the name was checked to be digits only.
    if (parent == postmaster) pids.push_back(std::stoi(name));
  }
  bool ok = true;
  // Calling kill before testing ok sends the signal to every pid even after a failure.
  for (const pid_t pid : pids) ok = kill(pid, signal) == 0 && ok;
  return ok;
}

bool PostgresCluster::Freeze() {
  frozen_ = SignalAll(SIGSTOP);
  return frozen_;
}

bool PostgresCluster::Thaw() {
  // If SIGCONT fails for any process, the cluster still counts as frozen.
  frozen_ = !SignalAll(SIGCONT);
  return !frozen_;
}

bool PostgresCluster::Stop() {
  // Stopped processes would not act on pg_ctl's shutdown, so they are resumed first.
  if (frozen_) Thaw();
  if (!running_) return true;
  // A failed stop leaves running_ true, so a later Stop tries again.
  running_ = Command(bin_ + "/pg_ctl -w -t 60 -m fast -D " + folder_ + "/data stop") != 0;
  return !running_;
}

std::string PostgresCluster::Uri(const std::string& name) const {
  // The host parameter names the socket folder, and the port picks the socket file the cluster was
  // started with.
  return "postgresql://postgres@/" + name + "?host=" + folder_ + "&port=5432";
}

bool PostgresCluster::Run(const std::string& name, const std::string& sql) {
  PGconn* conn = PQconnectdb(Uri(name).c_str());
  PGresult* result = PQexec(conn, sql.c_str());
  // True only when the connection succeeded and the statement finished as a command or returned
  // rows.
  const bool ok = PQstatus(conn) == CONNECTION_OK && result &&
                  (PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK);
  PQclear(result);
  PQfinish(conn);
  return ok;
}

std::string PostgresCluster::NewDatabase(const std::string& name) {
  // The database is created through the "postgres" database; an empty string means it failed.
  return Run("postgres", "CREATE DATABASE " + name) ? Uri(name) : "";
}

}  // namespace hiscore_test
