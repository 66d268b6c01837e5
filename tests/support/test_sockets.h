// The socket calls of the tests' own loopback servers on both systems: the BSD calls as they are on
// POSIX; on Windows Winsock (started once), with the few POSIX names it lacks.
#pragma once

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif
#ifndef MSG_DONTWAIT
#define MSG_DONTWAIT 0
#endif
#ifndef SOCK_CLOEXEC
#define SOCK_CLOEXEC 0
#endif

namespace kvn::test {
inline void StartSockets() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}
inline int CloseSocket(int handle) { return closesocket(static_cast<SOCKET>(handle)); }
inline pollfd PollFor(int handle, short events) { return pollfd{static_cast<SOCKET>(handle), events, 0}; }
}  // namespace kvn::test

inline int poll(pollfd* fds, unsigned long count, int timeoutMs) { return WSAPoll(fds, count, timeoutMs); }
inline int accept4(int listener, sockaddr* address, socklen_t* length, int) {
  return static_cast<int>(accept(static_cast<SOCKET>(listener), address, length));
}
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvn::test {
inline void StartSockets() {}
inline int CloseSocket(int handle) { return close(handle); }
inline pollfd PollFor(int handle, short events) { return pollfd{handle, events, 0}; }
}  // namespace kvn::test
#endif
