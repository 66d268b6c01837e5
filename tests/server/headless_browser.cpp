// The DevTools pipe of headless Chromium: commands out, answers matched by id, events skipped.
#include "tests/server/headless_browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <vector>

#include "tests/support/test_support.h"

namespace hiscore_test {
namespace {

constexpr auto kCallTimeout = std::chrono::seconds(60);

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// The JSON string that starts at `at` (its opening quote), unescaped; ASCII escapes only.
std::string JsonString(const std::string& text, std::size_t at) {
  std::string out;
  for (std::size_t i = at + 1; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char escaped = text[++i];
    if (escaped == 'n')
      out += '\n';
    else if (escaped == 't')
      out += '\t';
    else if (escaped == 'u' && i + 4 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 4), nullptr, 16));
      i += 4;
    } else
      out += escaped;
  }
  return out;
}

}  // namespace

std::string HeadlessBrowser::Binary() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

HeadlessBrowser::HeadlessBrowser() {
  int commands[2];
  int answers[2];
  if (Binary().empty() || pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) {
    error_ = "cannot start Chromium";
    return;
  }
  const std::vector<std::string> args = {Binary(),
                                         "--headless",
                                         "--no-sandbox",
                                         "--disable-gpu",
                                         "--disable-quic",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--user-data-dir=" + profile_.path() + "/profile",
                                         "--remote-debugging-pipe",
                                         "about:blank"};
  using kvn::test::CopyDescriptor;
  pid_ = kvn::test::StartChild(args, {CopyDescriptor(commands[0], 3), CopyDescriptor(answers[1], 4),
                                      kvn::test::OpenDescriptor(STDOUT_FILENO, profile_.path() + "/browser.log",
                                                                O_WRONLY | O_CREAT | O_APPEND, 0644),
                                      CopyDescriptor(STDOUT_FILENO, STDERR_FILENO)});
  close(commands[0]);
  close(answers[1]);
  toBrowser_ = commands[1];
  fromBrowser_ = answers[0];
  if (pid_ < 0) {
    error_ = "cannot start Chromium";
    return;
  }
  const std::optional<std::string> created = Call("Target.createTarget", R"({"url":"about:blank"})", false);
  std::smatch match;
  if (!created || !std::regex_search(*created, match, std::regex(R"re("targetId":"([^"]+)")re"))) return;
  const std::optional<std::string> attached =
      Call("Target.attachToTarget", R"({"targetId":")" + match[1].str() + R"(","flatten":true})", false);
  if (attached && std::regex_search(*attached, match, std::regex(R"re("sessionId":"([^"]+)")re"))) {
    sessionId_ = match[1];
  }
}

HeadlessBrowser::~HeadlessBrowser() {
  if (toBrowser_ >= 0) close(toBrowser_);
  if (fromBrowser_ >= 0) close(fromBrowser_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<std::string> HeadlessBrowser::Call(const std::string& method, const std::string& params, bool inSession) {
  const int id = nextId_++;
  std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
  if (inSession) message += ",\"sessionId\":\"" + sessionId_ + "\"";
  message += "}";
  message.push_back('\0');
  for (std::size_t sent = 0; sent < message.size();) {
    const ssize_t n = write(toBrowser_, message.data() + sent, message.size() - sent);
    if (n <= 0) {
      error_ = "the browser stopped reading";
      return std::nullopt;
    }
    sent += static_cast<std::size_t>(n);
  }
  const std::string answerStart = "{\"id\":" + std::to_string(id) + ",";
  const auto deadline = std::chrono::steady_clock::now() + kCallTimeout;
  for (;;) {
    for (std::size_t end; (end = received_.find('\0')) != std::string::npos;) {
      std::string answer = received_.substr(0, end);
      received_.erase(0, end + 1);
      if (!answer.starts_with(answerStart)) continue;  // an event, or an answer nobody waits for
      if (answer.find("\"error\":") != std::string::npos && answer.find("\"result\":") == std::string::npos) {
        error_ = method + ": " + answer;
        return std::nullopt;
      }
      return answer;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watch{fromBrowser_, POLLIN, 0};
    char buffer[65536];
    ssize_t n = 0;
    if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) <= 0 ||
        (n = read(fromBrowser_, buffer, sizeof buffer)) <= 0) {
      error_ = method + ": no answer from the browser";
      return std::nullopt;
    }
    received_.append(buffer, static_cast<std::size_t>(n));
  }
}

bool HeadlessBrowser::SetScreen(int width, int height, bool phone) {
  return Call("Emulation.setDeviceMetricsOverride",
              "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
                  ",\"deviceScaleFactor\":1,\"mobile\":" + (phone ? "true" : "false") + "}")
      .has_value();
}

bool HeadlessBrowser::Open(const std::string& url) {
  if (!Call("Page.navigate", "{\"url\":" + JsonQuote(url) + "}")) return false;
  const auto deadline = std::chrono::steady_clock::now() + kCallTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<std::string> state = Evaluate("document.readyState + ' ' + location.href");
    if (state && *state == "complete " + url) return true;
    usleep(50'000);
  }
  error_ = "the page did not load: " + url;
  return false;
}

std::optional<std::string> HeadlessBrowser::Evaluate(const std::string& expression) {
  const std::optional<std::string> answer =
      Call("Runtime.evaluate", "{\"expression\":" + JsonQuote(expression) + ",\"returnByValue\":true}");
  if (!answer) return std::nullopt;
  const std::string marker = "\"type\":\"string\",\"value\":";
  const std::size_t at = answer->find(marker);
  if (at == std::string::npos) {
    error_ = "not a string: " + *answer;
    return std::nullopt;
  }
  return JsonString(*answer, at + marker.size());
}

}  // namespace hiscore_test
