// Headless Chromium for the server's tests, driven over its DevTools pipe (file descriptors 3
// and 4, messages ended by a zero byte): one page, a screen size, navigation and scripts that
// report what the page shows. Every wait is bounded; the browser is killed with the object.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "tests/server/server_process.h"

namespace hiscore_test {

class HeadlessBrowser {
 public:
  static std::string Binary();  // empty when Chromium is not installed

  HeadlessBrowser();
  ~HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  bool started() const { return !sessionId_.empty(); }
  const std::string& error() const { return error_; }

  // A screen `width` by `height` CSS pixels; `phone` applies the page's viewport rules as a
  // phone does.
  bool SetScreen(int width, int height, bool phone);
  // Loads `url` and waits until the document has loaded.
  bool Open(const std::string& url);
  // The value of `expression`, which must give a string; nullopt (with error() set) on failure.
  std::optional<std::string> Evaluate(const std::string& expression);

 private:
  // Sends a command and returns the text of its answer's "result" object's message.
  std::optional<std::string> Call(const std::string& method, const std::string& params, bool inSession = true);

  TempFolder profile_;
  pid_t pid_ = -1;
  int toBrowser_ = -1;
  int fromBrowser_ = -1;
  std::string received_;
  int nextId_ = 1;
  std::string sessionId_;
  std::string error_;
};

}  // namespace hiscore_test
