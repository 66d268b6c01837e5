// The real zorvik-hiscore process on loopback, driven by raw sockets (the game's own request
// bytes, hostile input) and by curl: paths and methods, what is stored and what is refused, the
// rate limit, its log and signals, and a crash in the middle of a burst of writes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "protocol/hiscore_wire.h"
#include "runtime/files/cipher.h"
#include "runtime/files/cipher_core.h"
#include "runtime/net/http.h"
#include "server/hiscore_store.h"
#include "server/hiscore_validation.h"
#include "tests/server/server_process.h"

namespace hiscore_test {
namespace {

// One decoded row of the online table: the name and the score as plain text, the score left as the
// string the server sent.
struct TableRow {
  std::string name;
  std::string score;
};

// The online table as the game reads it.
std::vector<TableRow> DecodeTable(const std::string& body) {
  // Rows come back in the order the server lists them, so a caller comparing them also checks the
  // server's ranking.
  std::vector<TableRow> rows;
  std::vector<std::string> lines;
  // Splits the body at each CRLF. Bytes after the last CRLF are dropped, so a body whose "eof"
  // lacks its CRLF fails the "eof" check below. Example: "1\r\nA\r\nB\r\neof\r\n" gives the four
  // lines "1", "A", "B", "eof".
  std::size_t start = 0;
  for (std::size_t end; (end = body.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(body.substr(start, end - start));
  }
  // The table is triples of rank, encrypted name and encrypted score, closed by a lone "eof" line,
  // so it always has 3k+1 lines. An empty table is just "eof". EXPECT rather than ASSERT lets
  // decoding go on after a failed check.
  EXPECT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "eof");
  EXPECT_EQ(lines.size() % 3, 1u);
  // i + 3 <= size keeps the closing "eof" out of every triple: with 4 lines only i = 0 runs, and
  // with 1 line none does.
  for (std::size_t i = 0; i + 3 <= lines.size(); i += 3) {
    // The rank must be a positive number without a leading zero; its value is not compared with
    // the row's position.
    EXPECT_TRUE(std::regex_match(lines[i], std::regex("[1-9][0-9]*"))) << lines[i];
    // Both fields are hex ciphertext under the online key, decrypted the way the game reads them.
    rows.push_back({kvn::DecryptHexToText(hiscore_wire::kOnlineKey, lines[i + 1]),
                    kvn::DecryptHexToText(hiscore_wire::kOnlineKey, lines[i + 2])});
  }
  return rows;
}

std::vector<TableRow> ReadTable(int port) {
  // Uses the game's own request bytes, so the game's read path is what gets tested. The body is
  // decoded even when the status check fails.
  const HttpReply reply = RawRequest(port, GameRequest("/123/oerynread.php"));
  EXPECT_EQ(reply.status, 200);
  return DecodeTable(reply.body);
}

// Joins rows as "name=score " with a trailing space, so an empty table gives "" and a mismatch
// shows the whole order at once.
std::string Names(const std::vector<TableRow>& rows) {
  std::string names;
  for (const TableRow& row : rows) names += row.name + "=" + row.score + " ";
  return names;
}

// Each test gets a fresh folder, so every test starts from a database path that does not exist
// yet, and the folder is removed afterwards.
class ServerTest : public ::testing::Test {
 protected:
  std::string Database() const { return folder_.path() + "/hiscores.db"; }
  TempFolder folder_;
};

TEST_F(ServerTest, GameRequestsWriteAndReadTheTable) {
  ServerProcess server(Database());
  ASSERT_TRUE(server.started());
  // A server started on a new database path answers with an empty table.
  EXPECT_EQ(Names(ReadTable(server.port())), "");

  // These rows include a tie at 1000 and a zero score.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"BRISKWELL", "1000"}, {"Rex", "2500"}, {"Max", "1000"}, {"Bo", "0"}};
  for (const auto& [name, score] : rows) {
    const HttpReply reply = RawRequest(server.port(), GameRequest(WritePath(name, score)));
    EXPECT_EQ(reply.status, 200) << name;
    EXPECT_EQ(reply.body, "ok\n");
    EXPECT_TRUE(reply.closedByServer) << "an HTTP/1.0 client reads until the server closes";
  }
  // The game resends rows whose sent flag it did not save: acknowledged again, kept once.
  EXPECT_EQ(RawRequest(server.port(), GameRequest(WritePath("Rex", "2500"))).status, 200);
  // Sorted by score, highest first. Equal scores keep the order they were written in: BRISKWELL
  // was written before Max. The resent Rex appears once.
  EXPECT_EQ(Names(ReadTable(server.port())), "Rex=2500 BRISKWELL=1000 Max=1000 Bo=0 ");

  // Eleven more: the table keeps the ten best.
  for (int i = 1; i <= 11; ++i) {
    // Scores 3001 to 3011 beat every earlier row. So the ten shown are P11 (3011) down to P2
    // (3002), and P1 and the four first rows drop out of the table.
    ASSERT_EQ(
        RawRequest(server.port(), GameRequest(WritePath("P" + std::to_string(i), std::to_string(3000 + i)))).status,
        200);
  }
  const std::vector<TableRow> table = ReadTable(server.port());
  ASSERT_EQ(table.size(), 10u);
  EXPECT_EQ(table.front().name, "P11");
  EXPECT_EQ(table.back().name, "P2");

  // The upper-case form of the same row is the same row.
  std::string upper = WritePath("Bo", "0");
  // Upper-cases the hex letters a to f of each value. On '&' the loop jumps to the next '=' so the
  // parameter name between is left as it is. Example: "isoud=ab&eakcs=cd" becomes
  // "isoud=AB&eakcs=CD".
  for (std::size_t i = upper.find('=') + 1; i < upper.size(); ++i) {
    if (upper[i] == '&') i = upper.find('=', i);
    if (upper[i] >= 'a' && upper[i] <= 'f') upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
  }
  EXPECT_EQ(RawRequest(server.port(), GameRequest(upper)).status, 200) << upper;
  bool ok = false;
  // Stops the server with status 0 before the store is opened, so the count below is read after
  // the server has exited.
  EXPECT_EQ(server.Stop(), 0);
  const hiscore::OpenedStore opened = hiscore::OpenStore(Database());
  const auto& store = opened.store;
  ASSERT_TRUE(store) << opened.error;
  // 15 is the 4 first rows plus P1 to P11. The resent Rex and the upper-case Bo add none. The
  // store keeps the rows the ten-row table no longer shows.
  EXPECT_EQ(store->All(ok).size(), 15u);
}

// Reads the whole file as bytes. Gives "" when the file cannot be opened, so a missing download
// shows up as a failed comparison rather than a crash.
std::string ReadFile(const std::string& path) {
  std::string text;
  if (FILE* file = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    fclose(file);
  }
  return text;
}

// The bytes the game has always received for its two requests (HTTP/1.0, closed by the server).
TEST_F(ServerTest, TheGameGetsTheSameBytesAsEver) {
  ServerProcess server(Database());
  ASSERT_TRUE(server.started());
  // The status line says HTTP/1.1 and carries a Keep-Alive header even to the game's request, yet
  // the connection is still closed by the server (checked below).
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
  const std::string keepAlive = "\r\nKeep-Alive: timeout=5, max=1000\r\n\r\n";
  for (const auto& [name, score] : {std::pair{"BRISKWELL", "1000"}, {"Rex", "40"}}) {
    const HttpReply reply = RawRequest(server.port(), GameRequest(WritePath(name, score)));
    EXPECT_TRUE(reply.closedByServer);
    // Content-Length 3 is the size of "ok\n". Write answers are labelled utf-8, the table
    // us-ascii.
    EXPECT_EQ(reply.raw, head + "3\r\nContent-Type: text/plain; charset=utf-8" + keepAlive + "ok\n");
  }
  // The expected table is built with the same cipher the game decrypts with. It has ranks 1 and 2,
  // with BRISKWELL first because 1000 beats 40.
  const std::string table = "1\r\n" + kvn::EncryptToHex(hiscore_wire::kOnlineKey, "BRISKWELL") + "\r\n" +
                            kvn::EncryptToHex(hiscore_wire::kOnlineKey, "1000") + "\r\n2\r\n" +
                            kvn::EncryptToHex(hiscore_wire::kOnlineKey, "Rex") + "\r\n" +
                            kvn::EncryptToHex(hiscore_wire::kOnlineKey, "40") + "\r\neof\r\n";
  const HttpReply reply = RawRequest(server.port(), GameRequest("/123/oerynread.php"));
  EXPECT_TRUE(reply.closedByServer);
  // The Content-Length is computed from the expected table, so the whole byte sequence must match,
  // headers included.
  EXPECT_EQ(reply.raw,
            head + std::to_string(table.size()) + "\r\nContent-Type: text/plain; charset=us-ascii" + keepAlive + table);
}

// The runtime's own HTTP client with the game's requests: names and scores encrypted with
// EncryptText, the table saved to a file and read back.
TEST_F(ServerTest, TheRuntimeHttpClientSendsAndFetches) {
  ServerProcess server(Database());
  ASSERT_TRUE(server.started());
  const kvn::RtString key(std::string(hiscore_wire::kOnlineKey).c_str());
  const kvn::RtString result((folder_.path() + "/result").c_str());
  for (const auto& [name, score] : {std::pair{"BRISKWELL", "1000"}, {"Rex", "40"}}) {
    // Builds the write path with the runtime's EncryptText, as the game does, instead of the
    // EncryptToHex the other tests use.
    const kvn::RtString path = kvn::RtString("/123/oerynwrite.php?isoud=") + kvn::EncryptText(key, name) +
                               "&eakcs=" + kvn::EncryptText(key, score);
    // HttpDownload returns 1 for a finished transfer; each call overwrites the result file with
    // the body.
    ASSERT_EQ(kvn::HttpDownload("127.0.0.1", path, server.port(), result, 5000), 1);
    EXPECT_EQ(ReadFile(result.c_str()), "ok\n");
  }
  const kvn::RtString global((folder_.path() + "/global.ini").c_str());
  ASSERT_EQ(kvn::HttpDownload("127.0.0.1", "/123/oerynread.php", server.port(), global, 3000), 1);
  EXPECT_EQ(Names(DecodeTable(ReadFile(global.c_str()))), "BRISKWELL=1000 Rex=40 ");

  // A refused row is a successful transfer for the client, and nothing is stored.
  ASSERT_EQ(kvn::HttpDownload("127.0.0.1", "/123/oerynwrite.php?isoud=zz&eakcs=zz", server.port(), result, 5000), 1);
  EXPECT_EQ(ReadFile(result.c_str()), "isoud is not a name encrypted with the online key\n");
  ASSERT_EQ(kvn::HttpDownload("127.0.0.1", "/123/oerynread.php", server.port(), global, 3000), 1);
  EXPECT_EQ(Names(DecodeTable(ReadFile(global.c_str()))), "BRISKWELL=1000 Rex=40 ");
}

TEST_F(ServerTest, PathsMethodsAndPageThroughCurl) {
  ServerProcess server(Database());
  ASSERT_TRUE(server.started());
  // The name carries HTML markup and an '&', which the page must escape while the game table gives
  // it back unchanged.
  ASSERT_EQ(Curl(server.port(), WritePath("<b>Dog&", "77")).status, 200);

  HttpReply reply = Curl(server.port(), "/healthz");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "ok\n");

  reply = Curl(server.port(), "/");
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.headers.find("text/html"), std::string::npos);
  // The HTML page escapes <, > and &, and the raw markup must not appear.
  EXPECT_NE(reply.body.find("&lt;b&gt;Dog&amp;"), std::string::npos);
  EXPECT_EQ(reply.body.find("<b>Dog"), std::string::npos);

  reply = Curl(server.port(), "/123/oerynread.php");
  EXPECT_EQ(reply.status, 200);
  // Through the encrypted table the name comes back byte for byte.
  EXPECT_EQ(Names(DecodeTable(reply.body)), "<b>Dog&=77 ");

  // Unknown paths give 404, even for POST, and known paths with another known method give 405 with
  // "Allow: GET". A method the server does not know gives 400. HEAD is allowed on /healthz but not
  // on the write path.
  const struct {
    std::vector<std::string> curlArgs;
    std::string path;
    int status;
  } cases[] = {
      {{}, "/nothing", 404},
      {{}, "/123/", 404},
      {{}, "/123/oerynread.php/x", 404},
      {{"-X", "POST", "--data", "isoud=1"}, "/123/oerynwrite.php", 405},
      {{"-X", "POST"}, "/123/oerynread.php", 405},
      {{"-X", "PUT", "--data", "x"}, "/", 405},
      {{"-X", "DELETE"}, "/healthz", 405},
      {{"-X", "TRACE"}, "/", 405},
      {{"-X", "POST"}, "/nothing", 404},
      {{"-X", "BREW"}, "/", 400},
      {{"-I"}, "/healthz", 200},
      {{"-I"}, WritePath("Head", "1"), 405},
  };
  for (const auto& c : cases) {
    reply = Curl(server.port(), c.path, c.curlArgs);
    // The failure message names the first curl argument, or GET when there is none.
    EXPECT_EQ(reply.status, c.status) << c.path << " " << (c.curlArgs.empty() ? "GET" : c.curlArgs[0]);
    if (c.status == 405) {
      EXPECT_NE(reply.headers.find("Allow: GET"), std::string::npos);
    }
  }
  // None of the cases stored a row: the table still holds only the first one.
  EXPECT_EQ(Names(ReadTable(server.port())), "<b>Dog&=77 ");
}

TEST_F(ServerTest, HostileInputIsRefusedAndNothingIsStored) {
  ServerProcess server(Database(), {"--write-limit", "0"});
  ASSERT_TRUE(server.started());
  // A valid row written first shows at the end that the refused requests neither added nor removed
  // rows.
  ASSERT_EQ(RawRequest(server.port(), GameRequest(WritePath("Keep", "10"))).status, 200);

  // A valid encrypted name and score, so each case below breaks exactly one thing.
  const std::string name = kvn::EncryptToHex(hiscore_wire::kOnlineKey, "Evil");
  const std::string score = kvn::EncryptToHex(hiscore_wire::kOnlineKey, "999");
  // The trailing '?' is cut off for the "no query" case.
  const std::string write = "/123/oerynwrite.php?";
  const struct {
    std::string what;
    std::string request;
    int status;
  } cases[] = {
      {"no query", GameRequest(write.substr(0, write.size() - 1)), 400},
      {"missing score", GameRequest(write + "isoud=" + name), 400},
      {"repeated name", GameRequest(write + "isoud=" + name + "&isoud=" + name + "&eakcs=" + score), 400},
      {"odd length", GameRequest(write + "isoud=" + name + "a&eakcs=" + score), 400},
      {"partial block", GameRequest(write + "isoud=" + name.substr(0, 10) + "&eakcs=" + score), 400},
      {"not hex", GameRequest(write + "isoud=" + std::string(16, 'g') + "&eakcs=" + score), 400},
      {"SQL as name", GameRequest(write + "isoud=');DROP%20TABLE%20entries;--&eakcs=" + score), 400},
      {"SQL as score", GameRequest(write + "isoud=" + name + "&eakcs=1;DELETE FROM entries"), 400},
      {"encrypted SQL with blanks",
       GameRequest(write + "isoud=" + kvn::EncryptToHex(hiscore_wire::kOnlineKey, "1' OR 1=1") + "&eakcs=" + score),
       400},
      {"score out of range",
       GameRequest(write + "isoud=" + name + "&eakcs=" + kvn::EncryptToHex(hiscore_wire::kOnlineKey, "1000000001")),
       400},
      {"one-megabyte query", GameRequest(write + "isoud=" + std::string(1 << 20, 'a') + "&eakcs=" + score), 414},
      {"oversized header", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'b') + "\r\n\r\n", 431},
      {"too many headers",
       [] {
         // 300 header lines of about 107 bytes each.
         std::string request = "GET / HTTP/1.1\r\nHost: x\r\n";
         for (int i = 0; i < 300; ++i) request += "X-" + std::to_string(i) + ": " + std::string(100, 'v') + "\r\n";
         return request + "\r\n";
       }(),
       431},
      {"garbage request line", "\x01\x02 nonsense\r\n\r\n", 400},
      {"wrong method", "DELETE /123/oerynwrite.php HTTP/1.0\r\n\r\n", 405},
  };
  for (const auto& c : cases) {
    // Refused requests may leave the connection open for a next request; the answer comes at once.
    const HttpReply reply = RawRequest(server.port(), c.request, 2000);
    EXPECT_EQ(reply.status, c.status) << c.what;
    // The error text is one line: its first newline is its last byte.
    EXPECT_EQ(reply.body.find('\n'), reply.body.size() - 1) << c.what << ": one line, not " << reply.body;
  }
  // The server is still healthy after every hostile case.
  EXPECT_EQ(Curl(server.port(), "/healthz").status, 200);
  EXPECT_EQ(Names(ReadTable(server.port())), "Keep=10 ");
}

TEST_F(ServerTest, OthersAreServedWhileAClientSendsOneByteASecond) {
  ServerProcess server(Database());
  ASSERT_TRUE(server.started());
  const std::string request = GameRequest("/healthz");
  std::atomic<bool> othersDone{false};
  std::atomic<std::size_t> sentSlowly{0};
  std::size_t unsentWhenOthersDone = 0;
  HttpReply slowReply;
  // A raw client that connects and then sends its request one byte a second.
  std::thread slow([&] {
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    // One byte a second until the other clients are done, then the rest at once.
    std::size_t sent = 0;
    // Stops trickling as soon as the main thread's 40 requests are done, then sends the rest.
    while (sent < request.size() && !othersDone) {
      send(sock, request.data() + sent++, 1, MSG_NOSIGNAL);
      // Published so that the main thread can wait until the request line is partly sent.
      sentSlowly = sent;
      sleep(1);
    }
    // More than zero proves the other requests were answered while this one was still incomplete.
    // If they took longer than the whole trickle, it is zero and the test fails.
    unsentWhenOthersDone = request.size() - sent;
    send(sock, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    std::string received;
    char buffer[1024];
    // Reads until the server closes. Only the start of the status line is checked.
    for (ssize_t n; (n = recv(sock, buffer, sizeof buffer, 0)) > 0;)
      received.append(buffer, static_cast<std::size_t>(n));
    close(sock);
    slowReply.status = received.starts_with("HTTP/1.1 200") ? 200 : 0;
  });
  // The slow client is connected and in the middle of its request line.
  for (int waited = 0; sentSlowly < 2 && waited < 10'000; waited += 10) usleep(10'000);
  // At least two bytes sent means the server holds a partial request line from this client.
  ASSERT_GE(sentSlowly, 2u);
  // 20 rounds of a raw read and a curl health check: 40 requests served alongside the slow one.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(RawRequest(server.port(), GameRequest("/123/oerynread.php")).status, 200);
    EXPECT_EQ(Curl(server.port(), "/healthz").status, 200);
  }
  othersDone = true;
  slow.join();
  EXPECT_GT(unsentWhenOthersDone, 0u) << "the other requests were not served while the slow one was pending";
  EXPECT_EQ(slowReply.status, 200) << "the slow client is answered too";
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(ServerTest, WritesPastTheLimitAreAnswered429) {
  // The limit is 3 writes; reads do not count against it.
  ServerProcess server(Database(), {"--write-limit", "3"});
  ASSERT_TRUE(server.started());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(RawRequest(server.port(), GameRequest(WritePath("W" + std::to_string(i), "5"))).status, 200);
  }
  // The fourth write is refused with 429 and a Retry-After of 20 seconds.
  const HttpReply refused = RawRequest(server.port(), GameRequest(WritePath("W9", "5")));
  EXPECT_EQ(refused.status, 429);
  EXPECT_NE(refused.headers.find("Retry-After: 20"), std::string::npos);
  EXPECT_EQ(RawRequest(server.port(), GameRequest("/123/oerynread.php")).status, 200) << "reads are not limited";
  // W9 was not stored, and the three equal scores keep their write order.
  EXPECT_EQ(Names(ReadTable(server.port())), "W0=5 W1=5 W2=5 ");
}

TEST_F(ServerTest, LogsEachRequestAndStopsCleanlyOnSignals) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // A fresh server for each signal, on the same database file.
    ServerProcess server(Database());
    ASSERT_TRUE(server.started());
    // The query "secret=1" must not reach the log: the log line checked below holds the path
    // alone.
    EXPECT_EQ(Curl(server.port(), "/123/oerynread.php?secret=1").status, 200);
    EXPECT_EQ(Curl(server.port(), "/missing%0aforged%20200").status, 404);
    EXPECT_EQ(server.Stop(signal), 0);
    const std::vector<std::string> lines = server.OutputLines();
    // Four lines: lines[0] is not checked here; then one line per request and the stop line.
    ASSERT_EQ(lines.size(), 4u);
    // A UTC timestamp with milliseconds, the client address, method, path, status, and the
    // duration in milliseconds with three decimals.
    const std::regex logLine(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 GET (\S+) (\d{3}) \d+\.\d{3}ms)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[1], match, logLine)) << lines[1];
    EXPECT_EQ(match[1], "/123/oerynread.php");
    EXPECT_EQ(match[2], "200");
    ASSERT_TRUE(std::regex_match(lines[2], match, logLine)) << lines[2];
    // The path as it was sent: a request line holds no byte that could break a log line.
    EXPECT_EQ(match[1], "/missing%0aforged%20200");
    EXPECT_EQ(lines[3], "zorvik-hiscore stopped");
  }
}

// A reverse proxy left out of --trusted-proxy makes all its clients one: the server says so in one
// line, the first time an address it does not trust sends X-Forwarded-For, and never again.
TEST_F(ServerTest, AForwardedForFromAnUntrustedAddressIsWarnedOfOnce) {
  // Connects from a chosen loopback source so the server sees different client addresses. Gives 0
  // when the connection or the send fails, so a failure shows as a wrong status.
  const auto readVia = [](int port, const std::string& source) {
    const int sock = ConnectFrom(port, source);
    // HTTP/1.0, so the server closes the connection after answering.
    const std::string request = "GET /healthz HTTP/1.0\r\nX-Forwarded-For: 203.0.113.5\r\n\r\n";
    return sock >= 0 && SendAll(sock, request) ? ReadReply(sock, 5000).status : 0;
  };
  const auto warnings = [](ServerProcess& server) {
    std::vector<std::string> found;
    for (const std::string& line : server.OutputLines()) {
      if (line.find("X-Forwarded-For") != std::string::npos) found.push_back(line);
    }
    return found;
  };
  const struct {
    std::vector<std::string> args;
    std::string warned;  // the address named
  } cases[] = {
      {{}, "127.0.0.1"},
      {{"--trusted-proxy", "127.0.0.1"}, "127.0.0.2"},
  };
  for (const auto& c : cases) {
    ServerProcess server(Database(), c.args);
    ASSERT_TRUE(server.started());
    for (const char* source : {"127.0.0.1", "127.0.0.2", "127.0.0.1", "127.0.0.2"}) {
      EXPECT_EQ(readVia(server.port(), source), 200);
    }
    // Stopping first means all output has been collected before the warnings are counted.
    EXPECT_EQ(server.Stop(), 0);
    const std::vector<std::string> said = warnings(server);
    ASSERT_EQ(said.size(), 1u) << c.warned;
    EXPECT_EQ(said[0], "zorvik-hiscore: X-Forwarded-For from " + c.warned +
                           " is ignored, as that address is no trusted proxy: start the server with --trusted-proxy " +
                           c.warned + " if it is your reverse proxy (said once)");
  }
}

TEST_F(ServerTest, ATricklingClientDoesNotHoldUpTheShutdown) {
  ServerProcess server(Database());
  ASSERT_TRUE(server.started());
  std::atomic<bool> done{false};
  std::atomic<int> trickled{0};
  std::thread trickle([&] {
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      // Sends up to 60 bytes of 'a', one a second, which never make a complete request.
      for (int i = 0; !done && i < 60; ++i) {
        // Leaves the loop once a send fails, as it does after the server has closed the
        // connection.
        if (send(sock, "a", 1, MSG_NOSIGNAL) != 1) break;
        ++trickled;
        sleep(1);
      }
    }
    close(sock);
  });
  // A write made before the shutdown, looked for after the restart.
  ASSERT_EQ(RawRequest(server.port(), GameRequest(WritePath("Kept", "3"))).status, 200);
  // The trickling request is under way: its second byte has gone, a second after its first.
  for (int waited = 0; trickled < 2 && waited < 10'000; waited += 10) usleep(10'000);
  ASSERT_GE(trickled, 2);
  // Stop waits 15 seconds before it kills; the server's grace for open requests is shorter.
  EXPECT_EQ(server.Stop(), 0);
  // Set only after Stop returned, so the trickle was still running during the shutdown.
  done = true;
  trickle.join();
  const std::vector<std::string> lines = server.OutputLines();
  ASSERT_FALSE(lines.empty());
  // Differs from the plain "zorvik-hiscore stopped" line: the server closed with a request still
  // open.
  EXPECT_EQ(lines.back(), "zorvik-hiscore stopped, abandoning connections still open");
  // A new server on the same file shows the write survived a shutdown that abandoned a connection.
  ServerProcess restarted(Database());
  ASSERT_TRUE(restarted.started());
  EXPECT_EQ(Names(ReadTable(restarted.port())), "Kept=3 ");
}

TEST_F(ServerTest, RefusesUnusableOptionsWithStatus2) {
  std::string output;
  // --help exits with 0 and prints the usage.
  EXPECT_EQ(RunServerToEnd({"--help"}, output), 0);
  EXPECT_NE(output.find("--listen ADDRESS:PORT"), std::string::npos);
  // Each of these exits with 2 and prints a line starting "zorvik-hiscore: ". 99999 is above the
  // largest TCP port, 65535.
  const std::vector<std::vector<std::string>> refused = {
      {"--bogus"},
      {"--listen", "nowhere"},
      {"--listen", "127.0.0.1:99999"},
      {"--listen", "203.0.113.1:8080", "--db", Database()},  // not an address of this machine
      {"--db", folder_.path() + "/no/such/folder/x.db"},
      {"--write-limit", "lots"},
  };
  for (const auto& args : refused) {
    output.clear();
    EXPECT_EQ(RunServerToEnd(args, output), 2) << args[0];
    EXPECT_NE(output.find("zorvik-hiscore: "), std::string::npos) << output;
  }
  // The first server holds the port, so a second server on that same port must fail to listen and
  // exit with 2.
  ServerProcess first(Database());
  ASSERT_TRUE(first.started());
  output.clear();
  EXPECT_EQ(RunServerToEnd({"--listen", "127.0.0.1:" + std::to_string(first.port()), "--db", Database()}, output), 2);
  EXPECT_NE(output.find("cannot listen"), std::string::npos) << output;
}

TEST_F(ServerTest, EveryAcknowledgedWriteSurvivesSigkill) {
  std::mutex mutex;
  // Names whose write was answered 200. The writer threads and the main thread share it under the
  // mutex.
  std::set<std::string> acknowledged;
  {
    ServerProcess server(Database(), {"--write-limit", "0"});
    ASSERT_TRUE(server.started());
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    // Many writers at once, so that the rows of one transaction are in flight together.
    for (int w = 0; w < 16; ++w) {
      // Each name holds the writer and the index, so it is unique and a lost row can be named.
      writers.emplace_back([&, w] {
        for (int i = 0; !stop && i < 100000; ++i) {
          const std::string name = "w" + std::to_string(w) + "n" + std::to_string(i);
          const HttpReply reply = RawRequest(server.port(), GameRequest(WritePath(name, std::to_string(i))), 2000);
          // Any other status, including 0 once the server is gone, means not acknowledged, so it
          // is not counted.
          if (reply.status != 200) continue;
          std::lock_guard lock(mutex);
          acknowledged.insert(name);
        }
      });
    }
    // Kill once a good number of writes has been acknowledged, with more still under way.
    for (int waited = 0; waited < 60'000; waited += 5) {
      {
        std::lock_guard lock(mutex);
        // The wait gives up after 60 seconds; the ASSERT below then fails.
        if (acknowledged.size() >= 200) break;
      }
      usleep(5000);
    }
    // Kill is called before stop is set, so writes are still in flight when the server dies.
    server.Kill();
    stop = true;
    for (auto& writer : writers) writer.join();
  }
  // Fewer than 200 acknowledgements means the crash did not come in the middle of a busy burst.
  ASSERT_GE(acknowledged.size(), 200u);

  ServerProcess restarted(Database());
  // The database must open again after the crash.
  ASSERT_TRUE(restarted.started()) << "the database opens again after the crash";
  EXPECT_EQ(Curl(restarted.port(), "/123/oerynread.php").status, 200);
  const hiscore::OpenedStore opened = hiscore::OpenStore(Database());
  const auto& store = opened.store;
  ASSERT_TRUE(store) << opened.error;
  bool ok = false;
  std::set<std::string> stored;
  // All reports through ok whether the read worked; it is checked before the comparison is
  // trusted.
  for (const auto& entry : store->All(ok)) stored.insert(entry.name);
  ASSERT_TRUE(ok);
  // Every acknowledged name must be stored. Rows stored without an acknowledgement are allowed.
  for (const std::string& name : acknowledged) EXPECT_TRUE(stored.count(name)) << name << " was acknowledged and lost";
}

}  // namespace
}  // namespace hiscore_test
