// The hiscore server's parts without sockets: the request head reader and its limits, what a write
// query must hold, the online table and the page, the per-client limit, the options, and the
// store's order, uniqueness, persistence and schema history on both engines.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <ctime>
#include <sstream>

#include "protocol/hiscore_wire.h"
#include "runtime/files/cipher_core.h"
#include "server/admission.h"
#include "server/hiscore_store.h"
#include "server/hiscore_validation.h"
#include "server/http_request.h"
#include "server/http_server.h"
#include "server/rate_limiter.h"
#include "server/server_options.h"
#include "server/views.h"
#include "tests/server/postgres_cluster.h"
#include "tests/server/server_process.h"
#include "tests/support/test_support.h"

namespace hiscore {
namespace {

std::string Enc(const std::string& text) { return kvn::EncryptToHex(hiscore_wire::kOnlineKey, text); }
std::string Query(const std::string& nameHex, const std::string& scoreHex) {
  return "isoud=" + nameHex + "&eakcs=" + scoreHex;
}
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The reader's verdict on `bytes` fed whole, checked against feeding them a byte at a time: a
// head must read the same however the network splits it.
std::string ReadHead(const std::string& bytes) {
  const auto verdict = [](HeadReader& reader, HeadReader::State state) {
    if (state == HeadReader::State::NeedMore) return std::string("more");
    if (state == HeadReader::State::Refused) return std::to_string(reader.refusal());
    const RequestHead& head = reader.head();
    return head.method + " " + head.target + (head.http11 ? " 1.1" : " 1.0") + (head.keepAlive ? " keep" : " close") +
           " body " + std::to_string(head.contentLength) + " head " + std::to_string(reader.headLength());
  };
  HeadReader whole;
  const std::string result = verdict(whole, whole.Scan(bytes));
  HeadReader piecewise;
  HeadReader::State state = HeadReader::State::NeedMore;
  for (std::size_t i = 1; i <= bytes.size() && state == HeadReader::State::NeedMore; ++i) {
    state = piecewise.Scan(std::string_view(bytes).substr(0, i));
  }
  EXPECT_EQ(verdict(piecewise, state), result) << bytes.substr(0, 80);
  return result;
}

TEST(HeadReader, ReadsHeadsAndRefusesWhatBreaksTheLimitsOrIsAmbiguous) {
  const std::string game =
      "GET /123/oerynread.php HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Kelvane\r\n\r\n";
  // The first of the lines is the Host line, as long as the others.
  const auto withHeaders = [](int count, std::size_t valueSize) {
    std::string head = "GET / HTTP/1.1\r\nHost: " + std::string(valueSize + 2, 'h') + "\r\n";
    for (int i = 1; i < count; ++i)
      head += "X-" + std::to_string(1000 + i) + ": " + std::string(valueSize, 'v') + "\r\n";
    return head + "\r\n";
  };
  // Request line of exactly 8 KiB with its CR LF: "GET /aaa... HTTP/1.1\r\n".
  const std::string longestLine = "GET /" + std::string(kMaxRequestLine - 16, 'a') + " HTTP/1.1\r\n";
  ASSERT_EQ(longestLine.size(), kMaxRequestLine);
  // 100 header lines of 163 bytes each, and the blank line: 16,302 bytes of the 16,384.
  const struct {
    std::string bytes;
    std::string verdict;
  } cases[] = {
      {game, "GET /123/oerynread.php 1.0 close body 0 head " + std::to_string(game.size())},
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\nGET /next", "GET / 1.1 keep body 0 head 27"},
      {"\r\n\nGET / HTTP/1.1\nHost: x\n\n", "GET / 1.1 keep body 0 head 27"},
      {"GET / HTTP/1.1\r\nHost: x\r\nConnection: Keep-Alive, CLOSE\r\n\r\n", "GET / 1.1 close body 0 head 58"},
      {"GET / HTTP/1.0\r\nconnection: keep-alive\r\n\r\n", "GET / 1.0 keep body 0 head 42"},
      {"POST /x HTTP/1.1\r\nHost: x\r\ncontent-length: 4096\r\nContent-Length: 4096\r\n\r\n",
       "POST /x 1.1 keep body 4096 head 73"},
      {"GET / HTTP/1.1\r\nHost: x\r\n", "more"},
      {longestLine, "more"},
      {longestLine + "Host: x\r\n\r\n",
       "GET /" + std::string(kMaxRequestLine - 16, 'a') + " 1.1 keep body 0 head 8203"},
      {"GET /" + std::string(kMaxRequestLine, 'a'), "414"},
      {std::string(kMaxRequestLine + 1, '\n'), "414"},
      {withHeaders(100, 153), "GET / 1.1 keep body 0 head 16318"},
      {withHeaders(101, 1), "431"},
      {withHeaders(40, 400), "431"},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxHeaderBytes, 'v'), "431"},
      {"GET / HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", "413"},
      {"GET / HTTP/1.1\r\nContent-Length: 99999999999999999999999999\r\n\r\n", "413"},
      {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "411"},
      {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nContent-Length: 3, 3\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nContent-Length : 3\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nX-A: b\r\n folded\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nX-A: b\rc\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\nno colon\r\n\r\n", "400"},
      {"GET / HTTP/1.1\r\n: empty name\r\n\r\n", "400"},
      {"GET  / HTTP/1.1\r\n\r\n", "400"},
      {"GET /a b HTTP/1.1\r\n\r\n", "400"},
      {"GET / HTTP/1.2\r\n\r\n", "400"},
      {"GET / http/1.1\r\n\r\n", "400"},
      {"GET /\x01 HTTP/1.1\r\n\r\n", "400"},
      {"G(T / HTTP/1.1\r\n\r\n", "400"},
      {"GET /\r\n\r\n", "400"},
      {std::string("GET / HTTP/1.1\r\nX: \0\r\n\r\n", 25), "400"},
      // One Host, and HTTP/1.1 must send it; HTTP/1.0 may leave it out.
      {"GET /healthz HTTP/1.1\r\n\r\n", "400"},
      {"GET /healthz HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "400"},
      {"GET /healthz HTTP/1.0\r\nHost: a\r\nhost: a\r\n\r\n", "400"},
      {"GET /healthz HTTP/1.0\r\n\r\n", "GET /healthz 1.0 close body 0 head 25"},
      {"GET /healthz HTTP/1.1\r\nHost:\r\n\r\n", "GET /healthz 1.1 keep body 0 head 32"},
      // The absolute form is read as its path and query.
      {"GET http://x/healthz?a=1 HTTP/1.1\r\nHost: x\r\n\r\n", "GET /healthz?a=1 1.1 keep body 0 head 46"},
      {"GET HTTPS://x:8080 HTTP/1.1\r\nHost: x\r\n\r\n", "GET / 1.1 keep body 0 head 40"},
      {"GET http://x:80?n=3 HTTP/1.1\r\nHost: x\r\n\r\n", "GET /?n=3 1.1 keep body 0 head 41"},
      {"GET http:///healthz HTTP/1.1\r\nHost: x\r\n\r\n", "400"},
      {"GET ftp://x/healthz HTTP/1.1\r\nHost: x\r\n\r\n", "GET ftp://x/healthz 1.1 keep body 0 head 41"},
      // What X-Forwarded-For may hold in all is bounded, over any number of lines.
      {"GET / HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: " + std::string(600, '1') +
           "\r\nX-Forwarded-For: " + std::string(600, '2') + "\r\n\r\n",
       "431"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadHead(c.bytes), c.verdict) << c.bytes.substr(0, 80);
}

TEST(WriteQuery, AcceptsWhatTheGameSends) {
  struct Case {
    std::string query;
    std::string name;
    std::int64_t score;
  };
  const Case cases[] = {
      {Query(Enc("BRISKWELL"), Enc("1000")), "BRISKWELL", 1000},
      {Query(Enc("A"), Enc("0")), "A", 0},
      {Query(Enc("EIGHTCHR"), Enc("1000000000")), "EIGHTCHR", 1000000000},
      {Query(Upper(Enc("Rex")), Upper(Enc("250"))), "Rex", 250},
      // Names that spell SQL are names like any other; they are stored as text, never run.
      {Query(Enc("');DROP--"), Enc("5")), "');DROP--", 5},
      {Query(Enc("'OR'1'='1"), Enc("5")), "'OR'1'='1", 5},
      {"eakcs=" + Enc("70") + "&isoud=" + Enc("<b>&amp;") + "&extra=1", "<b>&amp;", 70},
  };
  int seed = 0;
  for (const Case& c : cases) {
    const RowCheck check = CheckWriteQuery(c.query);
    ASSERT_TRUE(check.row) << c.query << ": " << check.reason;
    EXPECT_EQ(check.row->name, c.name);
    EXPECT_EQ(check.row->score, c.score);
    kvn::test::WriteFuzzSeed("server_write_query", "accepted" + std::to_string(seed++), c.query);
  }
}

TEST(WriteQuery, RefusesEverythingElseWithAReason) {
  const std::string name = Enc("BRISKWELL");
  const std::string score = Enc("1000");
  const std::string otherKey = kvn::EncryptToHex("wrongkey", "BRISKWELL");
  std::string filledBlock(16, '\0');
  filledBlock.replace(0, 3, "Bob");
  const struct {
    std::string query;
    std::string reason;
  } cases[] = {
      {"", "missing parameter isoud"},
      {"isoud=" + name, "missing parameter eakcs"},
      {"eakcs=" + score, "missing parameter isoud"},
      {Query(name, score) + "&isoud=" + name, "repeated parameter isoud"},
      {Query(name, score) + "&eakcs=" + score, "repeated parameter eakcs"},
      {Query("", score), "isoud is not a name encrypted with the online key"},
      {Query(name.substr(0, 31), score), "isoud is not a name encrypted with the online key"},
      {Query(name.substr(0, 24), score), "isoud is not a name encrypted with the online key"},
      {Query(name + "0", score), "isoud is not a name encrypted with the online key"},
      {Query("zz" + name.substr(2), score), "isoud is not a name encrypted with the online key"},
      {Query("%32" + name.substr(1), score), "isoud is not a name encrypted with the online key"},
      {Query(name + Enc("X"), score), "isoud is not a name encrypted with the online key"},
      // Under another key the name decrypts to sixteen bytes of noise.
      {Query(otherKey, score), "the name must be 1 to 9 printable characters without blanks"},
      // Text, then a zero byte, then more text: not what encryption produces.
      {Query(Enc(std::string("AB\0CD", 5)), score), "isoud is not a name encrypted with the online key"},
      // A whole block of nothing but fill after the name.
      {Query(Enc(filledBlock), score), "isoud is not a name encrypted with the online key"},
      {Query(Enc(std::string(8, '\0')), score), "isoud is not a name encrypted with the online key"},
      {Query(Enc("TENLETTERS"), score), "the name must be 1 to 9 printable characters without blanks"},
      {Query(Enc("two words"), score), "the name must be 1 to 9 printable characters without blanks"},
      {Query(Enc("tab\there"), score), "the name must be 1 to 9 printable characters without blanks"},
      {Query(Enc("caf\xe9"), score), "the name must be 1 to 9 printable characters without blanks"},
      {Query(name, score.substr(0, 15)), "eakcs is not a score encrypted with the online key"},
      {Query(name, Enc("12345678901234567")), "eakcs is not a score encrypted with the online key"},
      {Query(name, Enc("-1")), "the score must be a whole number from 0 to 1000000000"},
      {Query(name, Enc("1000000001")), "the score must be a whole number from 0 to 1000000000"},
      {Query(name, Enc("9999999999")), "the score must be a whole number from 0 to 1000000000"},
      {Query(name, Enc("007")), "the score must be a whole number from 0 to 1000000000"},
      {Query(name, Enc("1e3")), "the score must be a whole number from 0 to 1000000000"},
      {Query(name, Enc("12.5")), "the score must be a whole number from 0 to 1000000000"},
      {Query(name, Enc(" 12")), "the score must be a whole number from 0 to 1000000000"},
      {Query(name, Enc("+12")), "the score must be a whole number from 0 to 1000000000"},
  };
  for (const auto& c : cases) {
    const RowCheck check = CheckWriteQuery(c.query);
    EXPECT_FALSE(check.row) << c.query;
    EXPECT_EQ(check.reason, c.reason) << c.query;
  }
}

// Reads a downloaded table the way the game does: lines up to "eof", three per entry.
std::vector<Entry> ReadOnlineTable(const std::string& text) {
  std::vector<Entry> entries;
  std::istringstream in(text);
  std::string line;
  auto next = [&] {
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  };
  while (in && next() != "eof") {
    Entry entry;
    entry.id = std::stoll(line);
    entry.name = kvn::DecryptHexToText(hiscore_wire::kOnlineKey, next());
    entry.score = std::stoll(kvn::DecryptHexToText(hiscore_wire::kOnlineKey, next()));
    entries.push_back(entry);
  }
  EXPECT_EQ(line, "eof");
  return entries;
}

TEST(OnlineTable, ThreeLinesPerEntryThenEof) {
  const std::vector<Entry> entries = {{7, "BRISKWELL", 1000000000}, {3, "A", 0}, {12, "<x>", 55}};
  const std::string table = FormatOnlineTable(entries);
  EXPECT_EQ(table.substr(0, 3), "7\r\n");
  EXPECT_EQ(table.substr(table.size() - 5), "eof\r\n");
  const std::vector<Entry> back = ReadOnlineTable(table);
  ASSERT_EQ(back.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(back[i].id, entries[i].id);
    EXPECT_EQ(back[i].name, entries[i].name);
    EXPECT_EQ(back[i].score, entries[i].score);
  }
  EXPECT_EQ(FormatOnlineTable({}), "eof\r\n");
}

TEST(Page, NamesAreEscaped) {
  const std::string page = FormatPage({{1, "<b>&\"'", 10}});
  EXPECT_NE(page.find("&lt;b&gt;&amp;&quot;&#39;"), std::string::npos);
  EXPECT_EQ(page.find("<b>&"), std::string::npos);
  EXPECT_NE(page.find("name=\"viewport\""), std::string::npos);
}

TEST(RateLimiter, AllowsAMinutesWorthThenRefills) {
  RateLimiter limiter(3);
  const auto start = RateLimiter::Clock::time_point() + std::chrono::hours(1);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("10.0.0.1", start));
  EXPECT_FALSE(limiter.Allow("10.0.0.1", start));
  EXPECT_TRUE(limiter.Allow("10.0.0.2", start)) << "another client has its own allowance";
  EXPECT_FALSE(limiter.Allow("10.0.0.1", start + std::chrono::seconds(19)));
  EXPECT_TRUE(limiter.Allow("10.0.0.1", start + std::chrono::seconds(21)));
  EXPECT_FALSE(limiter.Allow("10.0.0.1", start + std::chrono::seconds(22)));
  EXPECT_EQ(limiter.RetryAfterSeconds(), 20);
}

TEST(RateLimiter, ZeroMeansNoLimit) {
  RateLimiter unlimited(0);
  const auto now = RateLimiter::Clock::now();
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(unlimited.Allow("a", now));
}

TEST(RateLimiter, ForgetsOnlyIdleClientsWhenFull) {
  RateLimiter limiter(2, 4);
  const auto start = RateLimiter::Clock::time_point() + std::chrono::hours(1);
  EXPECT_TRUE(limiter.Allow("busy", start));
  EXPECT_TRUE(limiter.Allow("busy", start));
  EXPECT_TRUE(limiter.Allow("idle1", start));
  EXPECT_TRUE(limiter.Allow("idle2", start));
  // 31 seconds later the idle clients' buckets are full again, the busy one's is not.
  const auto later = start + std::chrono::seconds(31);
  EXPECT_TRUE(limiter.Allow("new1", later));
  EXPECT_TRUE(limiter.Allow("new2", later));
  EXPECT_LE(limiter.TrackedClients(), 4u);
  EXPECT_TRUE(limiter.Allow("busy", later));
  EXPECT_FALSE(limiter.Allow("busy", later)) << "the busy client was forgotten";

  // A flood of distinct addresses never grows the table past its bound.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(limiter.Allow("flood" + std::to_string(i), later));
  EXPECT_LE(limiter.TrackedClients(), 4u);
}

// A flood of distinct addresses (more than the limiter remembers) never hands a client that has
// spent its allowance a fresh one: a full bucket is forgotten first, then the one nearest to full,
// never one without a token; when every one remembered is spent, a new address waits as well.
TEST(RateLimiter, AFloodOfAddressesNeverRefillsASpentClient) {
  RateLimiter limiter(30, 100);
  const auto start = RateLimiter::Clock::time_point() + std::chrono::hours(1);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(limiter.Allow("spent", start));
  for (int i = 0; i < 150; ++i) EXPECT_TRUE(limiter.Allow("flood" + std::to_string(i), start)) << i;
  EXPECT_LE(limiter.TrackedClients(), 100u);
  EXPECT_FALSE(limiter.Allow("spent", start)) << "the flood gave it a fresh allowance";

  // Every remembered client spent: the bound holds and nobody's allowance is handed out again.
  RateLimiter small(2, 3);
  const auto second = start + std::chrono::seconds(20);
  for (const auto& [client, when] : {std::pair{"a", start}, std::pair{"b", second}, std::pair{"c", second}}) {
    ASSERT_TRUE(small.Allow(client, when));
    ASSERT_TRUE(small.Allow(client, when));
  }
  EXPECT_FALSE(small.Allow("d", second)) << "no room without forgetting a spent client";
  EXPECT_EQ(small.TrackedClients(), 3u);
  // A minute on, the first has its whole allowance back and is the one forgotten; the others have
  // one write of their two back, and not more.
  const auto later = start + std::chrono::seconds(60);
  EXPECT_TRUE(small.Allow("d", later));
  EXPECT_EQ(small.TrackedClients(), 3u);
  for (const char* client : {"b", "c"}) {
    EXPECT_TRUE(small.Allow(client, later)) << client;
    EXPECT_FALSE(small.Allow(client, later)) << client;
  }
}

// Who gives up a place when all are taken: the address holding the most (its idle connection
// before its oldest), as long as that leaves it no poorer than the newcomer, except that a new
// address always gets in; a claimed place is taken only once, and the overdraft is bounded.
TEST(ConnectionPlaces, TheAddressHoldingTheMostMakesRoom) {
  ConnectionPlaces places(4, 3, 2);
  const auto t = ConnectionPlaces::Clock::time_point() + std::chrono::hours(1);
  const auto at = [&](int second) { return t + std::chrono::seconds(second); };
  const auto admit = [&](std::uint64_t id, const char* address, int second, bool trusted = false) {
    const ConnectionPlaces::Admission admission = places.Admit(id, address, trusted, at(second));
    return std::pair(admission.admitted, admission.victim);
  };
  using Result = std::pair<bool, std::uint64_t>;
  EXPECT_EQ(admit(1, "A", 1), Result(true, 0));
  EXPECT_EQ(admit(2, "A", 2), Result(true, 0));
  EXPECT_EQ(admit(3, "A", 3), Result(true, 0));
  EXPECT_EQ(admit(4, "B", 4), Result(true, 0));
  EXPECT_EQ(admit(5, "A", 5), Result(false, 0)) << "A is at its own cap";
  EXPECT_EQ(admit(6, "C", 6), Result(true, 1)) << "A holds the most: its oldest goes, whatever it does";
  places.SetIdle(3, true, at(7));
  EXPECT_EQ(admit(7, "D", 8), Result(true, 3)) << "A again, and its idle connection before its oldest";
  EXPECT_EQ(admit(8, "E", 9), Result(false, 0)) << "two over the cap until the claimed ones close";
  places.Release(1);
  places.Release(3);
  EXPECT_EQ(admit(9, "B", 10), Result(false, 0)) << "B would only swap places with another address";
  EXPECT_EQ(admit(10, "E", 11), Result(true, 2)) << "a new address gets in: the oldest of the equals goes";

  // A trusted proxy has no cap of its own, but gives up places like any address.
  ConnectionPlaces proxied(3, 1, 1);
  for (std::uint64_t id = 1; id <= 3; ++id) {
    EXPECT_TRUE(proxied.Admit(id, "P", true, at(static_cast<int>(id))).admitted) << id;
  }
  const ConnectionPlaces::Admission direct = proxied.Admit(4, "Q", false, at(4));
  EXPECT_TRUE(direct.admitted);
  EXPECT_EQ(direct.victim, 1u);
}

TEST(Options, ParsesAndRefuses) {
  std::string error;
  auto options = ParseOptions({}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->host, "127.0.0.1");
  EXPECT_EQ(options->port, 8080);
  EXPECT_EQ(options->database, "hiscores.db");
  EXPECT_EQ(options->databaseWaitSeconds, -1);

  options = ParseOptions({"--listen", "0.0.0.0:80", "--db=/x/y.db", "--write-limit", "0", "--db-wait", "0"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->host, "0.0.0.0");
  EXPECT_EQ(options->port, 80);
  EXPECT_EQ(options->database, "/x/y.db");
  EXPECT_EQ(options->databaseWaitSeconds, 0);
  EXPECT_EQ(options->writesPerMinute, 0);

  options = ParseOptions({"--listen=[::1]:9000"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->host, "::1");
  EXPECT_EQ(options->port, 9000);
  EXPECT_EQ(options->maxConnections, 4096);
  EXPECT_EQ(options->connectionLifetimeSeconds, 60);
  EXPECT_EQ(options->writeDeadlineSeconds, 4);
  EXPECT_EQ(options->maxWaitingWrites, 1024);
  EXPECT_TRUE(options->trustedProxies.empty());

  options = ParseOptions({"--max-connections", "64", "--connection-lifetime=2", "--write-deadline", "1",
                          "--max-waiting-writes", "3", "--trusted-proxy", "127.0.0.1,0:0::1,::ffff:10.0.0.7"},
                         error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->maxConnections, 64);
  EXPECT_EQ(options->connectionLifetimeSeconds, 2);
  EXPECT_EQ(options->writeDeadlineSeconds, 1);
  EXPECT_EQ(options->maxWaitingWrites, 3);
  EXPECT_EQ(options->trustedProxies, (std::vector<std::string>{"127.0.0.1", "::1", "10.0.0.7"}));

  const std::vector<std::vector<std::string>> refused = {
      {"--port", "80"},
      {"--listen"},
      {"--listen", "8080"},
      {"--listen", ":8080"},
      {"--listen", "a:65536"},
      {"--listen", "a:-1"},
      {"--listen", "a:80x"},
      {"--db", ""},
      {"--write-limit", "many"},
      {"--write-limit", "-5"},
      {"--help=yes"},
      {"stray"},
      {"--db-wait", "-1"},
      {"--db-wait", "soon"},
      {"--max-connections", "0"},
      {"--connection-lifetime", "0"},
      {"--write-deadline", "0"},
      {"--write-deadline", "3601"},
      {"--max-waiting-writes", "0"},
      {"--trusted-proxy", "localhost"},
      {"--trusted-proxy", "127.0.0.1,"},
      {"--trusted-proxy", "127.0.0.1/8"},
      {"--trusted-proxy", ""},
  };
  for (const auto& args : refused) {
    error.clear();
    EXPECT_FALSE(ParseOptions(args, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

// Who a request stands for: a trusted proxy's X-Forwarded-For names the client (its last entry
// that is no trusted proxy); anyone else is who they are, whatever they send.
TEST(ClientAddress, ComesFromTheForwardedListOnlyBehindATrustedProxy) {
  const std::vector<std::string> proxies = {"127.0.0.1", "10.0.0.2", "::1"};
  const struct {
    std::string peer;
    std::string forwarded;
    std::string client;
  } cases[] = {
      {"192.0.2.9", "203.0.113.5", "192.0.2.9"},
      {"127.0.0.1", "", "127.0.0.1"},
      {"127.0.0.1", "203.0.113.5", "203.0.113.5"},
      {"127.0.0.1", " 198.51.100.1 , 203.0.113.5 ", "203.0.113.5"},
      {"127.0.0.1", "198.51.100.1, 203.0.113.5, 10.0.0.2", "203.0.113.5"},
      {"::1", "2001:DB8::1", "2001:db8::1"},
      {"127.0.0.1", "10.0.0.2, 127.0.0.1", "10.0.0.2"},
      {"127.0.0.1", "forged, 203.0.113.5", "203.0.113.5"},
      {"127.0.0.1", "203.0.113.5, forged", "127.0.0.1"},
      {"127.0.0.1", "203.0.113.5,", "127.0.0.1"},
      {"127.0.0.1", "203.0.113.5:4711", "127.0.0.1"},
      {"127.0.0.1", "::ffff:203.0.113.5", "203.0.113.5"},
      {"127.0.0.1", "203.0.113.5, ::FFFF:127.0.0.1", "203.0.113.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClientAddress(c.peer, c.forwarded, proxies), c.client) << c.forwarded;
}

// The store tests run against both engines: an SQLite file, and a database in a throw-away
// PostgreSQL cluster of the test's own.
class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "sqlite") {
      where_ = folder_.path() + "/scores.db";
      return;
    }
    if (hiscore_test::PostgresCluster::BinaryFolder().empty()) {
      GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql; ./test.sh installs it)";
    }
    std::string error;
    ASSERT_TRUE(cluster_.Start(error)) << error;
    where_ = cluster_.NewDatabase("scores");
    ASSERT_FALSE(where_.empty());
  }
  std::unique_ptr<HiscoreStore> Open() {
    OpenedStore opened = OpenStore(where_);
    EXPECT_TRUE(opened.store) << opened.error;
    return std::move(opened.store);
  }
  // Sets the schema version the database reports.
  void SetSchemaVersion(int version) {
    const std::string sql = "UPDATE schema_version SET version = " + std::to_string(version);
    if (GetParam() == "postgresql") {
      ASSERT_TRUE(cluster_.Run("scores", sql));
      return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(where_.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  hiscore_test::TempFolder folder_;
  hiscore_test::PostgresCluster cluster_;
  std::string where_;
};

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& engine) { return engine.param; });

TEST_P(StoreTest, BestFirstEqualScoresInArrivalOrderDuplicatesOnce) {
  const auto before = std::time(nullptr);
  {
    auto store = Open();
    ASSERT_TRUE(store);
    using R = HiscoreStore::InsertResult;
    // One transaction each; a row twice in one batch, or again in a later one, is kept once.
    EXPECT_EQ(store->Insert({{"first", 500}, {"low", 10}, {"second", 500}, {"first", 500}}),
              (std::vector<R>{R::Stored, R::Stored, R::Stored, R::AlreadyStored}));
    EXPECT_EQ(store->Insert({{"top", 900}, {"first", 500}, {"First", 500}, {"');DROP--", 1}}),
              (std::vector<R>{R::Stored, R::AlreadyStored, R::Stored, R::Stored}));
    EXPECT_EQ(store->Insert({}), std::vector<R>{});
  }
  auto store = Open();  // everything survives closing, and opening again migrates nothing
  ASSERT_TRUE(store);
  bool ok = false;
  const std::vector<Entry> best = store->Best(4, ok);
  ASSERT_TRUE(ok);
  std::vector<std::string> names;
  for (const Entry& entry : best) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"top", "first", "second", "First"}));
  EXPECT_EQ(best[0].score, 900);
  const std::vector<Entry> all = store->All(ok);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all.back().name, "');DROP--");
  EXPECT_LT(best[1].id, best[2].id);
  for (const Entry& entry : all) {
    EXPECT_GE(entry.storedAt, before - 5) << entry.name << ": the time it was stored";
    EXPECT_LE(entry.storedAt, std::time(nullptr) + 5) << entry.name;
  }
}

// The version is what a server asks before it answers a read: a commit that stores a row must
// have changed it, for every connection, by the time the commit returns.
TEST_P(StoreTest, AStoringCommitRaisesTheVersionForEveryConnectionAtOnce) {
  auto reader = Open();
  auto writer = Open();
  ASSERT_TRUE(reader && writer);
  const std::optional<std::int64_t> before = reader->DataVersion();
  ASSERT_TRUE(before);
  ASSERT_EQ(writer->Insert({{"Other", 70}}), std::vector{HiscoreStore::InsertResult::Stored});
  const std::optional<std::int64_t> after = reader->DataVersion();
  EXPECT_NE(after, before);
  EXPECT_EQ(writer->DataVersion(), after);
  bool ok = false;
  ASSERT_EQ(reader->Best(10, ok).size(), 1u);
  ASSERT_EQ(writer->Insert({{"Other", 70}}), std::vector{HiscoreStore::InsertResult::AlreadyStored});
  EXPECT_EQ(reader->DataVersion(), after) << "nothing new, nothing to read again";
}

TEST_P(StoreTest, ASchemaNewerThanTheProgramIsRefused) {
  ASSERT_TRUE(Open());
  SetSchemaVersion(kSchemaVersion + 1);
  const OpenedStore opened = OpenStore(where_);
  EXPECT_FALSE(opened.store);
  EXPECT_FALSE(opened.unreachable);
  EXPECT_NE(opened.error.find("schema is version 4, newer than this zorvik-hiscore knows (3)"), std::string::npos)
      << opened.error;
  EXPECT_EQ(opened.error.find('\n'), std::string::npos);
}

// A file made before the schema had a version: migrated, its entries kept without a time.
TEST(SqliteStore, MigratesADatabaseWithoutSchemaVersion) {
  hiscore_test::TempFolder folder;
  const std::string path = folder.path() + "/old.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE entries(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
                         " score INTEGER NOT NULL, UNIQUE(name, score));"
                         "INSERT INTO entries(name, score) VALUES('Old', 40), ('Older', 50);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  OpenedStore opened = OpenStore(path);
  ASSERT_TRUE(opened.store) << opened.error;
  ASSERT_EQ(opened.store->Insert({{"New", 45}}), std::vector{HiscoreStore::InsertResult::Stored});
  bool ok = false;
  const std::vector<Entry> best = opened.store->Best(10, ok);
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(best[0].name, "Older");
  EXPECT_EQ(best[0].storedAt, 0);
  EXPECT_EQ(best[1].name, "New");
  EXPECT_GT(best[1].storedAt, 0);
}

TEST(SqliteStore, RefusesWhatIsNoDatabase) {
  hiscore_test::TempFolder folder;
  EXPECT_FALSE(OpenStore(folder.path() + "/missing/folder/scores.db").store);
  const std::string notADatabase = folder.path() + "/text.db";
  FILE* file = fopen(notADatabase.c_str(), "w");
  ASSERT_TRUE(file);
  fputs("this is no database, just text that is long enough to have a header of some length\n", file);
  fclose(file);
  const OpenedStore opened = OpenStore(notADatabase);
  EXPECT_FALSE(opened.store);
  EXPECT_FALSE(opened.error.empty());
  EXPECT_FALSE(opened.unreachable);
}

TEST(PostgresStore, RefusesAPasswordInTheUriAndWaitsForNothing) {
  OpenedStore opened = OpenStore("postgresql://user:secret@127.0.0.1:1/db");
  EXPECT_FALSE(opened.store);
  EXPECT_FALSE(opened.unreachable);
  EXPECT_NE(opened.error.find("PGPASSWORD"), std::string::npos) << opened.error;
  EXPECT_EQ(opened.error.find("secret"), std::string::npos) << "the password is never repeated in a log";
  opened = OpenStore("postgresql://user:secret@[::1/db");
  EXPECT_FALSE(opened.store);
  EXPECT_FALSE(opened.unreachable);
  EXPECT_EQ(opened.error.find("secret"), std::string::npos) << opened.error;
  opened = OpenStore("postgresql://user@127.0.0.1:1/db");  // nothing listens on port 1
  EXPECT_FALSE(opened.store);
  EXPECT_TRUE(opened.unreachable) << opened.error;
}

}  // namespace
}  // namespace hiscore
