// HttpDownload and HttpGetText against servers on the loopback interface: python3's plain HTTP
// server for the normal case, a scripted server for response shapes, failures and stalls, and
// UrlEncode. The response shapes also become the seed corpus of the fuzz target http_response.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/net/http.h"
#include "runtime/net/sockets.h"
#include "tests/net/loopback_servers.h"
#include "tests/support/test_support.h"

namespace kvn {
namespace {

using test::Flood;
using test::Pause;
using test::Reset;
using test::ScriptedServer;
using test::Send;
using test::ServerStep;
using test::Stall;
using test::Trickle;
using Clock = std::chrono::steady_clock;

std::string Text(const RtString& text) { return std::string(text.data, text.length); }

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

int32_t SystemError(platform::SocketErrorKind kind) { return platform::SocketErrorNumber(kind); }
#ifdef _WIN32
constexpr int32_t kRefused = 10061;   // Winsock's "connection refused"
constexpr int32_t kNoSuchFolder = 3;  // the system's "path not found"
#else
constexpr int32_t kRefused = ECONNREFUSED;
constexpr int32_t kNoSuchFolder = ENOENT;
#endif

// Bytes 0 to 255 over and over: zero bytes, CR and LF included.
std::string AllByteValues(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  return bytes;
}

TEST(HttpPlainServerTest, DownloadsWholeFilesAndTexts) {
  test::TempDir served;
  const std::string table = AllByteValues(70000);  // many reads of 1023 bytes
  test::WriteFile(served.File("table.bin"), table);
  test::WriteFile(served.File("global.ini"), "17\nabc\ndef\neof\n");
#ifdef _WIN32
  GTEST_SKIP() << "python3's HTTP server, the independent peer here, does not run under Windows";
#endif
  test::PlainHttpServer server(served.path());
  ASSERT_TRUE(server.ready()) << "python3 -m http.server did not start";

  test::TempDir out;
  EXPECT_EQ(HttpDownload("127.0.0.1", "/table.bin", server.port(), out.File("table.bin").c_str(), 2000), 1);
  EXPECT_EQ(test::ReadFile(out.File("table.bin")), table);
  EXPECT_EQ(SocketLastError(), 0);
  EXPECT_EQ(HttpDownload("localhost", "/global.ini?x=1", server.port(), out.File("global.ini").c_str(), 2000), 1);
  EXPECT_EQ(test::ReadFile(out.File("global.ini")), "17\nabc\ndef\neof\n");

  // Its error page for a missing file is a body like any other.
  EXPECT_EQ(HttpDownload("127.0.0.1", "/missing", server.port(), out.File("missing").c_str(), 2000), 1);
  EXPECT_NE(test::ReadFile(out.File("missing")).find("404"), std::string::npos);

  EXPECT_EQ(Text(HttpGetText("127.0.0.1", "/global.ini", server.port(), 6, 2000)), "17\nabc");
  EXPECT_EQ(Text(HttpGetText("127.0.0.1", "/global.ini", server.port(), 1000, 2000)), "17\nabc\ndef\neof\n");
  // The text ends at the first zero byte, which is the file's first byte here.
  EXPECT_EQ(Text(HttpGetText("127.0.0.1", "/table.bin", server.port(), 1000, 2000)), "");
}

TEST(HttpRequestTest, ExactRequestText) {
  ScriptedServer server({Send("HTTP/1.0 200 OK\r\n\r\nok")});
  test::TempDir out;
  EXPECT_EQ(HttpDownload("127.0.0.1", "/123/oerynread.php", server.port(), out.File("global.ini").c_str(), 3000), 1);
  EXPECT_EQ(server.Request(),
            "GET /123/oerynread.php HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Kelvane\r\n\r\n");
  EXPECT_EQ(test::ReadFile(out.File("global.ini")), "ok");

  // Paths have no fixed limit.
  const std::string path = "/123/oerynwrite.php?isoud=" + std::string(3000, 'a') + "&eakcs=0123456789abcdef";
  ScriptedServer longServer({Send("HTTP/1.0 200 OK\r\n\r\n")});
  EXPECT_EQ(Text(HttpGetText("localhost", path.c_str(), longServer.port(), 10, 3000)), "");
  EXPECT_EQ(SocketLastError(), 0);
  EXPECT_EQ(longServer.Request(),
            "GET " + path + " HTTP/1.0\r\nHost:localhost\r\nAccept: */*\r\nUser-Agent: Kelvane\r\n\r\n");
}

// Writes a seed for the fuzz target: text room, chunk size, then the response bytes.
void WriteResponseSeed(const std::string& name, const std::vector<ServerStep>& steps) {
  std::string seed("\x40\x10", 2);
  for (const ServerStep& step : steps) seed += step.bytes;
  test::WriteFuzzSeed("http_response", name, seed);
}

// Both calls against a server playing the steps (kept as a fuzz seed): HttpDownload writes the body to
// its file, HttpGetText gives it as text (up to its first zero byte).
void ExpectBothCallsGive(const std::string& name, const std::vector<ServerStep>& steps, const std::string& body,
                         int timeoutMs) {
  WriteResponseSeed(name, steps);
  test::TempDir out;
  ScriptedServer forFile(steps);
  EXPECT_EQ(HttpDownload("127.0.0.1", "/", forFile.port(), out.File("body").c_str(), timeoutMs), 1);
  EXPECT_EQ(test::ReadFile(out.File("body")), body);
  ScriptedServer forText(steps);
  EXPECT_EQ(Text(HttpGetText("127.0.0.1", "/", forText.port(), 100000, timeoutMs)), std::string(body.c_str()));
}

TEST(HttpResponseTest, HeaderEndAndBodyOfEachShape) {
  const std::string bigBody = AllByteValues(5000);
  const struct {
    const char* name;
    std::vector<ServerStep> steps;
    std::string body;
  } cases[] = {
      {"crlf", {Send("HTTP/1.0 200 OK\r\nX: y\r\n\r\nBODY")}, "BODY"},
      {"split-inside-crlfcrlf", {Send("HTTP/1.0 200 OK\r\nX: y\r\n\r"), Pause(60), Send("\nBODY")}, "BODY"},
      {"split-between-lfs", {Send("HTTP/1.0 200 OK\n"), Pause(60), Send("\nBODY")}, "BODY"},
      {"end-at-read-end", {Send("HTTP/1.0 200 OK\r\n\r\n"), Pause(60), Send("BODY")}, "BODY"},
      {"lflf", {Send("HTTP/1.0 200 OK\nX: y\n\nBODY\n")}, "BODY\n"},
      {"lfcrlf", {Send("HTTP/1.0 200 OK\nX: y\n\r\nBODY")}, "BODY"},
      {"lf-crcr-lf", {Send("HTTP/1.0 200 OK\n\r\r\nBODY")}, "BODY"},
      {"blank-between-lfs", {Send("HTTP/1.0 200 OK\n \nX: y\r\n\r\nBODY")}, "BODY"},
      {"status-404", {Send("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found")}, "not found"},
      {"no-header-end", {Send("HTTP/1.0 200 OK\r\nX: y\r\nBODY")}, ""},
      {"nothing", {}, ""},
      {"long-binary-body", {Send("HTTP/1.0 200 OK\r\n\r\n" + bigBody)}, bigBody},
      {"reset-after-body", {Send("HTTP/1.0 200 OK\r\n\r\nBODY"), Pause(100), Reset()}, "BODY"},
      {"reset-at-once", {Reset()}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectBothCallsGive(c.name, c.steps, c.body, 3000);
    EXPECT_EQ(SocketLastError(), 0);
  }
}

// A Content-Length ends the response at that length even when the server keeps the connection open
// (the stall would otherwise fail the call at its time-out); lengths that cannot be trusted leave the
// body to the server's close.
TEST(HttpResponseTest, ContentLengthEndsTheBody) {
  const struct {
    const char* name;
    std::vector<ServerStep> steps;
    std::string body;
  } cases[] = {
      {"length", {Send("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello"), Stall()}, "hello"},
      {"split",
       {Send("HTTP/1.0 200 OK\r\nContent-Len"), Pause(60), Send("gth: 5\r\n\r\nhel"), Pause(60), Send("lo"), Stall()},
       "hello"},
      {"bytes-beyond", {Send("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcdef"), Stall()}, "abc"},
      {"zero-any-case", {Send("HTTP/1.1 204 No Content\nCONTENT-LENGTH:\t 0 \n\n"), Stall()}, ""},
      {"lengths-disagree", {Send("HTTP/1.0 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcdef")}, "abcdef"},
      {"not-a-number", {Send("HTTP/1.0 200 OK\r\nContent-Length: 3x\r\n\r\nabcdef")}, "abcdef"},
      {"too-long-a-line",
       {Send("HTTP/1.0 200 OK\r\nContent-Length:" + std::string(300, ' ') + "3\r\n\r\nabcdef")},
       "abcdef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectBothCallsGive(c.name, c.steps, c.body, 5000);
  }
}

// The status code is read beside the result, which it does not change: an error page is a body like
// any other. Each call starts from 0, so a failed connect after an answer reports no status.
TEST(HttpStatusTest, TheLastAnswersStatusCode) {
  const struct {
    const char* name;
    std::vector<ServerStep> steps;
    int32_t status;
  } cases[] = {
      {"200", {Send("HTTP/1.0 200 OK\r\n\r\nBODY")}, 200},
      {"503-with-page", {Send("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nbusy")}, 503},
      {"429-split", {Send("HTTP/1.1 4"), Pause(60), Send("29 Too Many Requests\n\nslow down")}, 429},
      {"no-reason", {Send("HTTP/1.0 204\r\n\r\n")}, 204},
      {"no-status-line", {Send("X: y\r\n\r\nBODY")}, 0},
      {"body-only", {Send("eof\n")}, 0},
      {"two-digit-code", {Send("HTTP/1.0 20 OK\r\n\r\nBODY")}, 0},
      {"other-protocol", {Send("ICY 200 OK\r\n\r\nBODY")}, 0},
      {"status-line-unfinished", {Send("HTTP/1.0 200 OK")}, 0},
      {"nothing", {}, 0},
  };
  test::TempDir out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer forFile(c.steps);
    EXPECT_EQ(HttpDownload("127.0.0.1", "/", forFile.port(), out.File("body").c_str(), 3000), 1);
    EXPECT_EQ(HttpLastStatus(), c.status);
    ScriptedServer forText(c.steps);
    HttpGetText("127.0.0.1", "/", forText.port(), 100, 3000);
    EXPECT_EQ(HttpLastStatus(), c.status);
  }
  EXPECT_EQ(test::ReadFile(out.File("body")), "");  // what "nothing" left

  ScriptedServer busy({Send("HTTP/1.0 503 Service Unavailable\r\n\r\n")});
  EXPECT_EQ(HttpDownload("127.0.0.1", "/", busy.port(), out.File("body").c_str(), 3000), 1);
  ASSERT_EQ(HttpLastStatus(), 503);
  const test::RefusingPort refusing;
  EXPECT_EQ(HttpDownload("127.0.0.1", "/", refusing.port(), out.File("body").c_str(), 1000), 0);
  EXPECT_EQ(HttpLastStatus(), 0);
  ScriptedServer ok({Send("HTTP/1.0 200 OK\r\n\r\n")});
  HttpGetText("127.0.0.1", "/", ok.port(), 10, 3000);
  ASSERT_EQ(HttpLastStatus(), 200);
  EXPECT_EQ(Text(HttpGetText("127.0.0.1", "/", refusing.port(), 10, 1000)), "");
  EXPECT_EQ(HttpLastStatus(), 0);
}

TEST(HttpFailureTest, EveryFailureLeavesTheFreshFile) {
  test::TempDir out;
  const std::string file = out.File("global.ini");
  const auto failsWithEmptyFile = [&](const char* host, uint16_t port, double timeoutMs) {
    test::WriteFile(file, "old table");
    EXPECT_EQ(HttpDownload(host, "/123/oerynread.php", port, file.c_str(), timeoutMs), 0);
    EXPECT_TRUE(Exists(file));
    EXPECT_EQ(test::ReadFile(file), "");
  };

  const test::RefusingPort refusing;
  failsWithEmptyFile("127.0.0.1", refusing.port(), 1000);
  EXPECT_EQ(SocketLastError(), kRefused);
  failsWithEmptyFile("no-such-host..invalid", 80, 1000);

  test::NeverAcceptingServer silent;
  ASSERT_TRUE(silent.full());
  const Clock::time_point start = Clock::now();
  failsWithEmptyFile("127.0.0.1", silent.port(), 150);
  EXPECT_EQ(SocketLastError(), kSocketErrorTimedOut);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(Text(HttpGetText("127.0.0.1", "/", silent.port(), 10, 150)), "");
  EXPECT_EQ(SocketLastError(), kSocketErrorTimedOut);
}

TEST(HttpFailureTest, RefusedBeforeConnecting) {
  ScriptedServer server({Send("HTTP/1.0 200 OK\r\n\r\nBODY")});
  test::TempDir out;
  EXPECT_EQ(HttpDownload("127.0.0.1", "/", server.port(), "mem://global.ini", 1000), 0);
  EXPECT_EQ(SocketLastError(), SystemError(platform::SocketErrorKind::kInvalidArgument));
  // A line break in the host or path would add request lines of the caller's own.
  EXPECT_EQ(HttpDownload("127.0.0.1", "/x HTTP/1.0\r\nCookie: a\r\n\r\n", server.port(), "a", 1000), 0);
  EXPECT_EQ(SocketLastError(), SystemError(platform::SocketErrorKind::kInvalidArgument));
  EXPECT_EQ(Text(HttpGetText("127.0.0.1\nX: y", "/", server.port(), 10, 1000)), "");
  EXPECT_EQ(HttpDownload("127.0.0.1", "/", server.port(), out.File("no/such/folder").c_str(), 1000), 0);
  EXPECT_EQ(SocketLastError(), kNoSuchFolder);
  EXPECT_EQ(server.connections(), 0);
}

TEST(HttpFileTest, WhatHasTheNameIsReplaced) {
  namespace fs = std::filesystem;
  test::TempDir out;
  // An empty folder of the name is removed; a folder with files is left alone and the call fails.
  fs::create_directory(out.File("empty"));
  fs::create_directory(out.File("full"));
  test::WriteFile(out.File("full/keep"), "kept");
  // A link at the name is replaced; what it points to is not written.
  test::WriteFile(out.File("target"), "target");
  std::error_code linkError;
  fs::create_symlink(out.File("target"), out.File("link"), linkError);
#ifndef _WIN32
  ASSERT_FALSE(linkError) << linkError.message();
#endif

  for (const char* name : {"empty", "link"}) {
    if (std::string(name) == "link" && linkError) continue;  // Windows lets no unprivileged user make one
    ScriptedServer server({Send("HTTP/1.0 200 OK\r\n\r\nnew")});
    EXPECT_EQ(HttpDownload("127.0.0.1", "/", server.port(), out.File(name).c_str(), 1000), 1) << name;
    EXPECT_EQ(test::ReadFile(out.File(name)), "new");
  }
  EXPECT_EQ(test::ReadFile(out.File("target")), "target");
  if (!linkError) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out.File("link"))));
  }

  const test::RefusingPort refusing;
  EXPECT_EQ(HttpDownload("127.0.0.1", "/", refusing.port(), out.File("full").c_str(), 1000), 0);
  EXPECT_EQ(test::ReadFile(out.File("full/keep")), "kept");
}

TEST(HttpBoundsTest, NoServerHoldsTheCallBeyondItsBounds) {
  test::TempDir out;
  const std::string file = out.File("body");
  const auto within = [](Clock::time_point start, std::chrono::milliseconds least) {
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, least);
    EXPECT_LT(waited, std::chrono::seconds(5));
  };

  {  // Silence longer than the time-out after part of the body: fails, keeping that part.
    ScriptedServer server({Send("HTTP/1.0 200 OK\r\n\r\npart"), Stall()});
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(HttpDownload("127.0.0.1", "/", server.port(), file.c_str(), 200), 0);
    within(start, std::chrono::milliseconds(200));
    EXPECT_EQ(SocketLastError(), kSocketErrorTimedOut);
    EXPECT_EQ(test::ReadFile(file), "part");
  }
  {  // Silence before any byte.
    ScriptedServer server({Stall()});
    EXPECT_EQ(Text(HttpGetText("127.0.0.1", "/", server.port(), 10, 200)), "");
    EXPECT_EQ(SocketLastError(), kSocketErrorTimedOut);
  }
  {  // A byte now and then, never silent for the time-out: the whole exchange is bounded.
    ScriptedServer server({Send("HTTP/1.0 200 OK\r\n\r\n"), Trickle(20)});
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(HttpDownload("127.0.0.1", "/", server.port(), file.c_str(), 1000, {.maxDurationMs = 300}), 0);
    within(start, std::chrono::milliseconds(300));
    EXPECT_EQ(SocketLastError(), kSocketErrorTimedOut);
    EXPECT_FALSE(test::ReadFile(file).empty());
  }
  {  // Endless bytes without a header end, and an endless body: the size bound.
    ScriptedServer headers({Flood()});
    EXPECT_EQ(HttpDownload("127.0.0.1", "/", headers.port(), file.c_str(), 2000, {.maxBytes = 100000}), 0);
    EXPECT_EQ(SocketLastError(), SystemError(platform::SocketErrorKind::kMessageTooLong));
    EXPECT_EQ(test::ReadFile(file), "");
    ScriptedServer body({Send("HTTP/1.0 200 OK\r\n\r\n"), Flood()});
    EXPECT_EQ(HttpDownload("127.0.0.1", "/", body.port(), file.c_str(), 2000, {.maxBytes = 100000}), 0);
    EXPECT_EQ(SocketLastError(), SystemError(platform::SocketErrorKind::kMessageTooLong));
    EXPECT_LE(test::ReadFile(file).size(), 100000u);
  }
}

TEST(HttpGetTextTest, EndsAsSoonAsTheTextIsFull) {
  // The server keeps the connection open: only the full text can end the call before the time-out.
  ScriptedServer server({Send("HTTP/1.0 200 OK\r\n\r\n0123456789ABCDEF"), Stall()});
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(Text(HttpGetText("127.0.0.1", "/", server.port(), 10, 30000)), "0123456789");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));

  ScriptedServer split({Send("HTTP/1.0 200 OK\r\n\r\n01234"), Pause(60), Send("56789ABC"), Stall()});
  EXPECT_EQ(Text(HttpGetText("127.0.0.1", "/", split.port(), 10.9, 30000)), "0123456789");

  ScriptedServer zero({Send(std::string("HTTP/1.0 200 OK\r\n\r\nab\0cd", 23))});
  EXPECT_EQ(Text(HttpGetText("127.0.0.1", "/", zero.port(), 100, 3000)), "ab");
}

#ifndef _WIN32
// Makes the calling process the only one on a loopback interface of its own (a network namespace,
// in a user namespace when it is not root), so that its port 80 is no other program's.
bool EnterPrivateNetwork() {
  if (::unshare(CLONE_NEWNET) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    test::WriteFile("/proc/self/setgroups", "deny");
    test::WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    test::WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  const bool up = ::ioctl(handle, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags |= IFF_UP) != 0 &&
                  ::ioctl(handle, SIOCSIFFLAGS, &request) == 0;
  ::close(handle);
  return up;
}

TEST(HttpPortTest, PortZeroIsPort80) {
  // In a child, on a private loopback interface: port 80 of the machine is left alone.
  const int code = test::RunInChild([] {
    if (!EnterPrivateNetwork()) return 3;
    ScriptedServer server({Send("HTTP/1.0 200 OK\r\n\r\nport 80")}, 80);
    const bool answered = server.listening() && Text(HttpGetText("127.0.0.1", "/", 0, 100, 2000)) == "port 80";
    return answered ? 0 : 1;
  });
  ASSERT_GE(code, 0) << "the child did not end by itself";
  if (code == 3) GTEST_SKIP() << "no network namespace can be made here";
  EXPECT_EQ(code, 0) << "a request to port 0 did not reach the server on port 80";
}
#else
TEST(HttpPortTest, PortZeroIsPort80) {
  GTEST_SKIP() << "a loopback interface of the test's own needs Linux's network namespaces";
}
#endif

TEST(UrlEncodeTest, Table) {
  const struct {
    std::string text;
    const char* encoded;
  } cases[] = {
      {"a b&c", "a%20b%26c"}, {"A-Z_9", "A%2dZ%5f9"},
      {"azAZ09", "azAZ09"},   {"~.*/?=%", "%7e%2e%2a%2f%3f%3d%25"},
      {"\x7f", "%7f"},        {std::string("a\0b", 3), "a%00b"},
      {"\xe9", "%c3%a9"},     {"\x80", "%c2%80"},
      {"\xbf", "%c2%bf"},     {"\xc0", "%c3%80"},
      {"\xff", "%c3%bf"},     {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(UrlEncode(RtString(c.text.data(), static_cast<uint32_t>(c.text.size())))), c.encoded);
  }
}

}  // namespace
}  // namespace kvn
