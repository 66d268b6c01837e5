// The leaderboard page as a person sees it in headless Chromium on a phone and a desktop screen:
// the rows and their order, a hostile name shown as text, no sideways scrolling, and new rows
// that appear without a reload; and the JSON rows it is built from.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "tests/server/headless_browser.h"
#include "tests/server/server_process.h"

namespace hiscore_test {
namespace {

// What the page shows: "scrollWidth viewportWidth tableRight" on the first line, then one line
// per row with its cells' visible texts separated by "|".
constexpr const char* kWhatIsShown =
    "document.documentElement.scrollWidth + ' ' + window.innerWidth + ' ' +"
    " Math.round(document.querySelector('table').getBoundingClientRect().right) + '\\n' +"
    " Array.from(document.querySelectorAll('#rows tr')).map(function(tr){"
    "  return Array.from(tr.cells).map(function(td){return td.innerText;}).join('|');}).join('\\n')";

// Splits on each '\n' and always keeps what follows the last one, so the result is never empty:
// "a\nb" gives {"a", "b"} and "a\n" gives {"a", ""}. That is why lines[0] can be read even when
// the table has no rows.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Gives the current UTC date as YYYY-MM-DD, the date part that the server's "stored" times carry
// before their Z. Ten characters and the terminator fit in the 16-byte buffer.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
  return text;
}

// Each test gets its own folder and a server on a new database file in it. folder_ is declared
// before server_, so its path exists when the server is built, and the folder outlives the server.
class LeaderboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.started());
    // The five scores cover a tie at 2500 (Rex written before Max), a name made of markup, a score
    // of a billion and a zero.
    for (const auto& [name, score] : std::vector<std::pair<std::string, std::string>>{
             {"Rex", "2500"}, {"<i>x</i>", "9000"}, {"BRISKWELL", "1000000000"}, {"Max", "2500"}, {"Bo", "0"}}) {
      // A write that is not answered with 200 stops the test and names the player.
      ASSERT_EQ(RawRequest(server_.port(), GameRequest(WritePath(name, score))).status, 200) << name;
    }
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(server_.port()) + "/"; }
  TempFolder folder_;
  ServerProcess server_{folder_.path() + "/hiscores.db"};
};

TEST_F(LeaderboardTest, JsonRowsAreThePagesRows) {
  HttpReply reply = Curl(server_.port(), "/api/top?n=2");
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.headers.find("application/json"), std::string::npos);
  const std::regex rows(
      R"(\{"entries":\[\{"rank":1,"name":"BRISKWELL","score":1000000000,"stored":"(\d{4}-\d\d-\d\d)T\d\d:\d\d:\d\dZ"\},)"
      R"(\{"rank":2,"name":"\\u003ci\\u003ex\\u003c/i\\u003e","score":9000,"stored":"[-0-9T:Z]+"\}\]\}\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(reply.body, match, rows)) << reply.body;
  EXPECT_EQ(match[1], Today());
  EXPECT_NE(Curl(server_.port(), "/api/top").body.find("\"rank\":5,\"name\":\"Bo\""), std::string::npos)
      << "all rows up to the page's hundred without n";
  // Rejected forms are zero, above 100, not a number, empty, repeated, negative and exponent. Each
  // must give 400 with the same message.
  for (const std::string bad : {"n=0", "n=101", "n=x", "n=", "n=1&n=2", "n=-1", "n=1e2"}) {
    reply = Curl(server_.port(), "/api/top?" + bad);
    EXPECT_EQ(reply.status, 400) << bad;
    EXPECT_EQ(reply.body, "n must be a whole number from 1 to 100\n") << bad;
  }
  EXPECT_EQ(Curl(server_.port(), "/api/top", {"-X", "POST"}).status, 405);
  // The -I option sends HEAD, which is answered like GET.
  EXPECT_EQ(Curl(server_.port(), "/api/top", {"-I"}).status, 200);
}

TEST_F(LeaderboardTest, APersonSeesTheRowsOnAPhoneAndADesktopAndNewOnesWithoutAReload) {
  if (HeadlessBrowser::Binary().empty()) {
    GTEST_SKIP() << "Chromium is not installed (Debian package chromium; ./test.sh installs it)";
  }
  HeadlessBrowser browser;
  ASSERT_TRUE(browser.started()) << browser.error();
  const std::string date = Today();
  const std::vector<std::string> expected = {
      "1|BRISKWELL|1000000000|" + date,
      "2|<i>x</i>|9000|" + date,
      "3|Rex|2500|" + date,
      "4|Max|2500|" + date,
      "5|Bo|0|" + date,
  };
  // A 375x667 phone screen, then a 1280x800 desktop screen, each checked by the same steps on a
  // fresh load.
  for (const auto& [width, height, phone] : {std::tuple{375, 667, true}, std::tuple{1280, 800, false}}) {
    SCOPED_TRACE(std::to_string(width) + " pixels wide");
    ASSERT_TRUE(browser.SetScreen(width, height, phone)) << browser.error();
    ASSERT_TRUE(browser.Open(Url())) << browser.error();
    const std::optional<std::string> shown = browser.Evaluate(kWhatIsShown);
    ASSERT_TRUE(shown) << browser.error();
    const std::vector<std::string> lines = Lines(*shown);
    int scrollWidth = 0, viewport = 0, tableRight = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d", &scrollWidth, &viewport, &tableRight), 3) << lines[0];
    EXPECT_EQ(viewport, width);
    // A scrollWidth wider than the viewport means a horizontal scrollbar. The table's right edge
    // must also stay on screen.
    EXPECT_LE(scrollWidth, viewport) << "the page scrolls sideways";
    EXPECT_LE(tableRight, viewport);
    // The markup name must show literally as "<i>x</i>". The tie keeps Rex above Max.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expected);
    // The hostile name is text: no element came of it.
    EXPECT_EQ(browser.Evaluate("String(document.querySelectorAll('#rows i').length)"), "0");
  }

  // A new score appears in its place by itself, and the page was not loaded again.
  ASSERT_EQ(browser.Evaluate("window.stillThisPage = 'yes'; 'set'"), "set");
  // A score of 99999 ranks between 1000000000 and 9000, so it should become the second row (index
  // 1).
  ASSERT_EQ(RawRequest(server_.port(), GameRequest(WritePath("Newcomer", "99999"))).status, 200);
  std::optional<std::string> second;
  const auto start = std::chrono::steady_clock::now();
  // The page updates itself, so this polls every 200 ms for up to 30 seconds rather than reopening
  // the page.
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    // A row's innerText separates cells with tabs; they become '|' to match the expected form.
    second = browser.Evaluate("document.querySelectorAll('#rows tr')[1].innerText.replace(/\\t/g, '|')");
    if (second && second->starts_with("2|Newcomer")) break;
    usleep(200'000);
  }
  EXPECT_EQ(second, "2|Newcomer|99999|" + date);
  // The marker set before the write survives only if the page was not loaded again.
  EXPECT_EQ(browser.Evaluate("String(window.stillThisPage)"), "yes");
  EXPECT_EQ(browser.Evaluate("String(document.querySelectorAll('#rows tr').length)"), "6");
}

}  // namespace
}  // namespace hiscore_test
