// Shared by the hiscore server's attack benchmarks: the memory of the server's processes, a
// connection to it from a chosen loopback address (each address has a cap of its own there), and one
// table read as the game makes it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The sum of the processes' resident memory (VmRSS) in KiB.
inline long ResidentKiB(const std::vector<int>& pids) {
  long total = 0;
  for (const int pid : pids) {
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) continue;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status)) {
      if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    }
    std::fclose(status);
    total += kib;
  }
  return total;
}

// A connection to 127.0.0.1:port from the source address (host order); a non-blocking one may still
// be connecting. -1 when it could not be made.
inline int ConnectFrom(int port, uint32_t source, bool nonBlocking) {
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(source);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(sock, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      (connect(sock, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
    close(sock);
    return -1;
  }
  return sock;
}

// One table read as the game makes it on a fresh connection from 127.0.0.1, waiting at most the
// seconds given for the answer: its time in milliseconds, or -1 when it failed.
inline double TimedTableRead(int port, int timeoutSeconds) {
  const auto start = std::chrono::steady_clock::now();
  const int sock = ConnectFrom(port, INADDR_LOOPBACK, false);
  if (sock < 0) return -1;
  timeval limit{timeoutSeconds, 0};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  const std::string request =
      "GET /123/oerynread.php HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Kelvane\r\n\r\n";
  std::string received;
  if (send(sock, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t n; (n = recv(sock, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, static_cast<size_t>(n));
  }
  close(sock);
  if (!received.starts_with("HTTP/1.1 200") || !received.ends_with("eof\r\n")) return -1;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
