// The online tests' server: one thread accepting connections one at a time.
#include "tests/game/table_server.h"
#include "protocol/hiscore_wire.h"

#include <unistd.h>

#include <cerrno>

#include "game/online_hiscores.h"
#include "runtime/files/cipher.h"
#include "tests/support/test_sockets.h"

namespace zorvik::test {

namespace {

// The address's port stays zero, so the system picks a free loopback port; getsockname reads back
// the chosen one and it is stored in host byte order.
int BoundSocket(int* port) {
  kvn::test::StartSockets();
  const int sock = static_cast<int>(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
  bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return sock;
}

}  // namespace

// The listener is bound and listening before the thread starts, so Serve never polls a socket that
// is not yet ready.
TableServer::TableServer() {
  listener_ = BoundSocket(&port_);
  listen(listener_, 16);
  thread_ = std::thread([this] { Serve(); });
}

// Serve and Reply check stopping_ at least every 50 ms between polls and pauses, so join returns
// once the current request's read ends; the listener is closed only after the thread no longer
// uses it.
TableServer::~TableServer() {
  stopping_ = true;
  thread_.join();
  kvn::test::CloseSocket(listener_);
}

void TableServer::SetTable(const std::string& body) {
  std::lock_guard lock(mutex_);
  table_ = body;
}

void TableServer::SetStatusLine(const std::string& line) {
  std::lock_guard lock(mutex_);
  statusLine_ = line;
}

void TableServer::SetAnswers(Answer table, Answer others) {
  std::lock_guard lock(mutex_);
  tableAnswer_ = table;
  otherAnswer_ = others;
}

std::vector<std::string> TableServer::Paths() {
  std::lock_guard lock(mutex_);
  return paths_;
}

// Serves one client at a time: it reads until the blank line ending the headers, or until 2 s pass
// with no data or the client closes, then answers and closes.
void TableServer::Serve() {
  while (!stopping_) {
    pollfd watch = kvn::test::PollFor(listener_, POLLIN);
    if (poll(&watch, 1, 50) <= 0) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd in = kvn::test::PollFor(client, POLLIN);
      if (poll(&in, 1, 2000) <= 0) break;
      const ssize_t n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    // The path is the text between the first and second spaces: "GET /123/oerynread.php HTTP/1.0"
    // gives "/123/oerynread.php"; an empty request gives pathStart 0 and an empty path.
    const size_t pathStart = request.find(' ') + 1;
    const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
    std::string reply = "ok";
    Answer answer = Answer::kWhole;
    {
      // The choice is made under the mutex because the test thread may call the setters while a
      // request is being served.
      std::lock_guard lock(mutex_);
      paths_.push_back(path);
      const bool table = path == "/123/oerynread.php";
      if (table) reply = table_;
      answer = table ? tableAnswer_ : otherAnswer_;
      // With an empty status line, no header is added and the body goes out alone.
      if (!statusLine_.empty()) reply = statusLine_ + "\r\nContent-Type: text/plain\r\n\r\n" + reply;
    }
    Reply(client, reply, answer);
    kvn::test::CloseSocket(client);
  }
}

void TableServer::Reply(int client, const std::string& reply, Answer answer) {
  if (answer == Answer::kWhole) {
    send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    return;
  }
  // Both hostile answers last until the client goes (a failed send) or the server stops.
  const std::string flood(16384, 'x');
  for (size_t sent = 0; !stopping_;) {
    pollfd out = kvn::test::PollFor(client, POLLOUT);
    if (poll(&out, 1, 50) <= 0) continue;
    if (answer == Answer::kFlood) {
      // The reply goes out first, then 16384-byte chunks of 'x'; the non-blocking send ends the
      // loop only on a real error, not on a full buffer.
      const std::string& chunk = sent < reply.size() ? reply : flood;
      if (send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) return;
      sent += chunk.size();
      continue;
    }
    // The byte at sent % reply.size() cycles through the reply again and again, so the answer
    // never ends.
    if (send(client, reply.data() + sent % reply.size(), 1, MSG_NOSIGNAL) < 0) return;
    ++sent;
    // Twenty 50 ms pauses make the one-second gap while still checking stopping_.
    for (int step = 0; step < 20 && !stopping_; ++step) usleep(50000);
  }
}

int RefusingPort() {
  // Bound and never listening: connections are refused, and the socket stays open until the process
  // ends so that no other test can take the port meanwhile.
  int port = 0;
  BoundSocket(&port);
  return port;
}

// Each entry gives three CRLF-ended lines: the server value, then the name and the score, each
// encrypted with the online key.
std::string TableText(const std::vector<TableEntry>& entries, bool withEof) {
  std::string text;
  for (const TableEntry& entry : entries) {
    text += std::to_string(entry.serverValue) + "\r\n";
    text += std::string(kvn::EncryptText(hiscore_wire::kOnlineKey, entry.name.c_str()).c_str()) + "\r\n";
    text += std::string(kvn::EncryptText(hiscore_wire::kOnlineKey, entry.score.c_str()).c_str()) + "\r\n";
  }
  if (withEof) text += "eof\r\n";
  return text;
}

}  // namespace zorvik::test
