// The README's setup of two servers on one PostgreSQL database behind nginx, taken from the README
// and the package as they stand: the nginx example as the site it says, its steps on Debian's own
// nginx configuration (a copy, in a folder of the test's), the servers started with its settings
// line and the package's instance unit. Under a crowd of writes waiting on a locked table, every
// write and read through the proxy is answered by a server.
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/files/cipher_core.h"
#include "server/hiscore_validation.h"
#include "tests/server/postgres_cluster.h"
#include "tests/server/server_process.h"
#include "tests/support/test_support.h"

namespace hiscore_test {
namespace {

using kvn::test::ReadFile;
using kvn::test::WriteFile;

constexpr const char* kNginx = "/usr/sbin/nginx";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The README's section on several servers: its nginx example, its settings line, its shell steps
// that change nginx's own configuration, and those that call sudo (it says to run them as root,
// which a machine without sudo can).
struct ProxySetup {
  std::string example;
  std::string options;
  std::vector<std::string> nginxSteps;
  std::vector<std::string> sudoSteps;
};

ProxySetup ReadReadme() {
  ProxySetup setup;
  const std::string readme = ReadFile(KVN_SOURCE_DIR "/README.md");
  const std::size_t section = readme.find("### Running several servers on PostgreSQL");
  if (section == std::string::npos) return setup;
  std::istringstream lines(readme.substr(section));
  std::string line;
  std::string block;  // the language of the code block the line is in
  while (std::getline(lines, line)) {
    if (line.starts_with("## ")) break;
    if (line.starts_with("```")) {
      block = block.empty() ? line.substr(3) + " " : "";
      continue;
    }
    if (block == "nginx ") setup.example += line + "\n";
    if (block == "sh " && line.starts_with("OPTIONS=")) setup.options = line.substr(8);
    if (block == "sh " && (line.starts_with("sudo") || line.find(" sudo ") != std::string::npos)) {
      setup.sudoSteps.push_back(line);
    }
    if (block == "sh " && line.find("/etc/nginx/") != std::string::npos && line.find("conf.d") == std::string::npos) {
      setup.nginxSteps.push_back(line);
    }
  }
  return setup;
}

// The words of a shell value: "--a b" or --a.
std::vector<std::string> Words(std::string text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::vector<std::string> words;
  std::istringstream split(text);
  for (std::string word; split >> word;) words.push_back(word);
  return words;
}

// The options after the program in the package's instance unit, with its settings filled in;
// the --listen of the unit is left to ServerProcess, which picks a free port.
std::vector<std::string> InstanceArguments(const std::string& database, const std::string& options) {
  const std::string unit = ReadFile(KVN_SOURCE_DIR "/packaging/hiscore/zorvik-hiscore@.service");
  std::smatch match;
  if (!std::regex_search(unit, match, std::regex("\nExecStart=/usr/bin/zorvik-hiscore ([^\n]*)"))) return {};
  std::vector<std::string> args;
  const std::vector<std::string> words = Words(match[1]);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--listen") {
      ++i;
    } else if (words[i] == "${DB}") {
      args.push_back(database);
    } else if (words[i] == "$OPTIONS") {
      for (const std::string& option : Words(options)) args.push_back(option);
    } else {
      args.push_back(words[i]);
    }
  }
  return args;
}

int FreePort() {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(sock);
  return port;
}

// Debian's nginx configuration copied into `folder` with its paths moved there and every listener
// on 127.0.0.1:`port`; the README's steps and its example applied to the copy; nginx started on
// it, and stopped with the object (or by a watch, when the test process is killed first).
class Nginx {
 public:
  Nginx(const std::string& folder, int port) : folder_(folder), port_(port) {}
  ~Nginx() {
    const pid_t master = Master();
    if (master <= 0) return;
    kill(master, SIGTERM);
    for (int i = 0; i < 100 && kill(master, 0) == 0; ++i) usleep(50'000);
  }

  bool Start(const ProxySetup& setup, const std::map<std::string, std::string>& upstreams, std::string& error) {
    const std::string etc = folder_ + "/etc/nginx";
    std::filesystem::create_directories(folder_ + "/etc");
    std::filesystem::create_directories(folder_ + "/log");
    // Links copied as the files they name: nothing written below may reach the system's own.
    if (std::system(("cp -rL /etc/nginx " + folder_ + "/etc/").c_str()) != 0) {
      error = "cannot copy /etc/nginx";
      return false;
    }
    for (const std::string& step : setup.nginxSteps) {
      if (std::system(Replaced(step, "/etc/nginx/", etc + "/").c_str()) != 0) {
        error = "the README's step failed: " + step;
        return false;
      }
    }
    std::string example = setup.example;
    for (const auto& [from, to] : upstreams) example = Replaced(example, from, to);
    WriteFile(etc + "/conf.d/zorvik.conf", example);
    // Where the test's nginx keeps its files, at the level of the http block like the example.
    WriteFile(etc + "/conf.d/test-paths.conf", "client_body_temp_path " + folder_ + "/body;\nproxy_temp_path " +
                                                   folder_ + "/proxy;\nfastcgi_temp_path " + folder_ +
                                                   "/fastcgi;\nuwsgi_temp_path " + folder_ +
                                                   "/uwsgi;\nscgi_temp_path " + folder_ + "/scgi;\n");
    std::string main = ReadFile(etc + "/nginx.conf");
    main = Replaced(main, "/etc/nginx/", etc + "/");
    main = Replaced(main, "/var/log/nginx/", folder_ + "/log/");
    main = std::regex_replace(main, std::regex("\npid [^;]*;"), "\npid " + folder_ + "/nginx.pid;");
    // The workers run as the test's user, who owns the folder; the test's crowd needs more
    // connections than a Debian worker's 768.
    main = std::regex_replace(main, std::regex("\nuser [^;]*;"), geteuid() == 0 ? "\nuser root;" : "\n");
    main = std::regex_replace(main, std::regex("worker_connections [0-9]+;"), "worker_connections 4096;");
    WriteFile(etc + "/nginx.conf", main);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(etc)) {
      if (entry.is_symlink() || !entry.is_regular_file()) continue;
      std::string text = ReadFile(entry.path().string());
      const std::string moved =
          std::regex_replace(std::regex_replace(text, std::regex("listen\\s+\\[::\\]:80\\b[^;]*;"), ""),
                             std::regex("listen\\s+80\\b"), "listen 127.0.0.1:" + std::to_string(port_));
      if (moved != text) WriteFile(entry.path().string(), moved);
    }
    const std::string command = std::string(kNginx) + " -q -c " + etc + "/nginx.conf -e " + folder_ +
                                "/log/error.log >" + folder_ + "/log/start.log 2>&1";
    if (std::system(command.c_str()) != 0) {
      error = "nginx did not start: " + ReadFile(folder_ + "/log/start.log") + ReadFile(folder_ + "/log/error.log");
      return false;
    }
    // nginx removes its pid file when it ends: a file still there names the master still running.
    const std::string pidFile = folder_ + "/nginx.pid";
    const std::string watch = "(while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do sleep 1; done; [ -f " +
                              pidFile + " ] && kill $(cat " + pidFile + ")) </dev/null >/dev/null 2>&1 &";
    return std::system(watch.c_str()) == 0;
  }

 private:
  pid_t Master() const {
    pid_t pid = 0;
    std::ifstream(folder_ + "/nginx.pid") >> pid;
    return pid;
  }

  std::string folder_;
  int port_;
};

// A game's request through the proxy, by the name the README gives it or by the server's address.
std::string ProxiedRequest(const std::string& path, const std::string& host) {
  return "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\nAccept: */*\r\nUser-Agent: Kelvane\r\n\r\n";
}

TEST(NginxProxy, TheReadmesTwoServersBehindNginxAnswerACrowdOfWaitingWrites) {
  if (access(kNginx, X_OK) != 0) GTEST_SKIP() << "nginx is not installed (Debian package nginx; ./test.sh installs it)";
  if (PostgresCluster::BinaryFolder().empty()) GTEST_SKIP() << "PostgreSQL is not installed";
  const ProxySetup setup = ReadReadme();
  ASSERT_FALSE(setup.example.empty()) << "the README has no nginx example";
  ASSERT_FALSE(setup.options.empty()) << "the README has no OPTIONS= line";
  EXPECT_TRUE(setup.sudoSteps.empty()) << "a step calls sudo: " << setup.sudoSteps.front();
  PostgresCluster cluster;
  std::string error;
  ASSERT_TRUE(cluster.Start(error)) << error;
  const std::string uri = cluster.NewDatabase("zorvik");
  ASSERT_FALSE(uri.empty());
  const std::vector<std::string> args = InstanceArguments(uri, setup.options);
  ASSERT_FALSE(args.empty()) << "the instance unit has no ExecStart";
  ServerProcess first(uri, args);
  ServerProcess second(uri, args);
  ASSERT_TRUE(first.started() && second.started());

  TempFolder folder;
  const int port = FreePort();
  Nginx nginx(folder.path(), port);
  ASSERT_TRUE(nginx.Start(setup,
                          {{"127.0.0.1:8081", "127.0.0.1:" + std::to_string(first.port())},
                           {"127.0.0.1:8082", "127.0.0.1:" + std::to_string(second.port())}},
                          error))
      << error;
  // Asked by the server's address rather than its name, nginx answers with the servers' table too.
  const HttpReply byAddress = RawRequest(port, ProxiedRequest("/123/oerynread.php", "127.0.0.1"));
  EXPECT_EQ(byAddress.status, 200) << byAddress.raw.substr(0, 300);
  EXPECT_EQ(byAddress.body, "eof\r\n");

  // The writes wait on a lock of the table while they come: each server holds more than 256 of
  // them at once, all from the proxy's address. The README's rate limit allows 30 writes for each
  // client, so the crowd comes from many.
  PGconn* locker = PQconnectdb(uri.c_str());
  PGresult* locked = PQexec(locker, "BEGIN; LOCK TABLE entries IN SHARE ROW EXCLUSIVE MODE");
  ASSERT_EQ(PQresultStatus(locked), PGRES_COMMAND_OK) << PQerrorMessage(locker);
  PQclear(locked);
  constexpr int kClients = 24;
  constexpr int kWritesEach = 25;
  constexpr int kReads = 100;
  std::vector<int> writers;
  std::vector<int> readers;
  for (int client = 0; client < kClients; ++client) {
    const std::string source = "127.0.1." + std::to_string(client + 1);
    for (int i = 0; i < kWritesEach; ++i) {
      const std::string name = "C" + std::to_string(client) + "W" + std::to_string(i);
      const int sock = ConnectFrom(port, source);
      ASSERT_GE(sock, 0);
      ASSERT_TRUE(SendAll(sock, ProxiedRequest(WritePath(name, std::to_string(1000 + i)), "scores.example")));
      writers.push_back(sock);
    }
  }
  for (int i = 0; i < kReads; ++i) {
    const int sock = ConnectFrom(port, "127.0.2." + std::to_string(i + 1));
    ASSERT_GE(sock, 0);
    ASSERT_TRUE(SendAll(sock, ProxiedRequest(i % 2 == 0 ? "/123/oerynread.php" : "/api/top?n=3", "scores.example")));
    readers.push_back(sock);
  }
  usleep(1'500'000);
  PQclear(PQexec(locker, "ROLLBACK"));
  PQfinish(locker);

  std::map<int, int> writeStatuses;
  std::map<int, int> readStatuses;
  for (const int sock : writers) ++writeStatuses[ReadReply(sock, 10000).status];
  for (const int sock : readers) ++readStatuses[ReadReply(sock, 10000).status];
  const auto shown = [](const std::map<int, int>& statuses) {
    std::string text;
    for (const auto& [status, count] : statuses) text += std::to_string(count) + " x " + std::to_string(status) + " ";
    return text;
  };
  std::printf("writes: %s; reads: %s\n", shown(writeStatuses).c_str(), shown(readStatuses).c_str());
  EXPECT_EQ(writeStatuses[200], kClients * kWritesEach) << shown(writeStatuses);
  EXPECT_EQ(readStatuses[200], kReads) << shown(readStatuses);
  // The servers take the proxy's word for who each client is, and have no warning to give.
  for (ServerProcess* server : {&first, &second}) {
    for (const std::string& line : server->OutputLines()) {
      EXPECT_EQ(line.find("X-Forwarded-For"), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace hiscore_test
