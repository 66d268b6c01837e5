// The system's IPv4 socket address and our endpoint, one turned into the other, and the dotted form
// read, for the socket files of both systems (sockets_posix.cpp, sockets_win32.cpp): both keep the BSD
// layout in network order.
#pragma once

#ifdef _WIN32
// Winsock first: the other builds on it.
#include <winsock2.h>

#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include "runtime/platform/os_sockets.h"

namespace kvn::platform {

inline sockaddr_in MakeAddress(const Ipv4Endpoint& endpoint) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(endpoint.port);
  result.sin_addr.s_addr = htonl(endpoint.address);
  return result;
}

inline Ipv4Endpoint EndpointOf(const sockaddr_in& address) {
  return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// A dotted-decimal IPv4 address in host order (ParseIpv4, once the socket library has started).
inline bool ParseDottedIpv4(const char* text, uint32_t* address) {
  in_addr numeric{};
  if (inet_pton(AF_INET, text, &numeric) != 1) return false;
  *address = ntohl(numeric.s_addr);
  return true;
}

}  // namespace kvn::platform
