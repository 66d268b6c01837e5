// The automation script: its line format, its errors, and the frame each event is delivered in.
#include <gtest/gtest.h>

#include "runtime/platform/automation.h"

namespace kvn::platform {
namespace {

TEST(AutomationScript, ParsesEveryEventKind) {
  std::vector<ScriptEvent> events;
  std::string error;
  // Comment lines, blank lines, trailing "#" comments and CRLF endings are all accepted; text
  // keeps everything after the keyword.
  ASSERT_TRUE(
      ParseScript("# start\n"
                  "\n"
                  "3 key 28 down   # Enter\n"
                  "3 key 28 up\r\n"
                  "1 text Hello W\xC3\xB6rld!\n"
                  "7 focus lost\n"
                  "8 focus gained\n"
                  "9 shot out/title.png\n"
                  "10 close\n",
                  "s.txt", &events, &error))
      << error;
  ASSERT_EQ(events.size(), 7u);
  // Frame 1 text sorts ahead of the frame 3 keys, which keep their down-then-up order.
  EXPECT_EQ(events[0].frame, 1);  // sorted by frame, stable among equal frames
  EXPECT_EQ(events[0].event.type, EventType::Text);
  // The two-byte UTF-8 sequence comes back as the single byte \xF6.
  EXPECT_EQ(events[0].event.text, "Hello W\xF6rld!");
  EXPECT_EQ(events[1].event.type, EventType::KeyDown);
  EXPECT_EQ(events[1].event.scanCode, 28);
  EXPECT_EQ(events[2].event.type, EventType::KeyUp);
  EXPECT_EQ(events[3].event.type, EventType::FocusLost);
  EXPECT_EQ(events[4].event.type, EventType::FocusGained);
  EXPECT_EQ(events[5].event.type, EventType::Screenshot);
  EXPECT_EQ(events[5].event.text, "out/title.png");
  EXPECT_EQ(events[6].event.type, EventType::Close);
  // Line numbers count from 1 and include comment and blank lines.
  EXPECT_EQ(events[6].line, 9);
}

TEST(AutomationScript, MalformedLinesNameFileAndLine) {
  const char* const bad[] = {
      "close",  "-1 close",     "x close",     "3 key 256 down",     "3 key 1 pressed", "3 key down",
      "3 text", "3 focus away", "3 close now", "3 shot picture.jpg", "3 jump",          "3",
  };
  for (const char* line : bad) {
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(ParseScript(std::string("1 close\n") + line + "\n", "run.txt", &events, &error)) << line;
    EXPECT_EQ(error.rfind("run.txt:2: ", 0), 0u) << line << " -> " << error;
  }
}

}  // namespace
}  // namespace kvn::platform
