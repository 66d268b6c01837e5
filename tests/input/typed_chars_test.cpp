// The typed-character queue: which characters enter it, Enter as line feed, the limit of 16, and the
// scripted text and key events arriving through the message pump.
#include "tests/input/input_fixture.h"

namespace kvn::test {
namespace {

using TypedChars = InputTest;

// Reads until the empty answer and expects each read to be exactly one character, so the queue is
// empty when it returns.
std::string Drain() {
  std::string out;
  for (RtString c = ReadTypedKey(); !c.empty(); c = ReadTypedKey()) {
    EXPECT_EQ(c.length, 1u);
    out += c.c_str();
  }
  return out;
}

TEST_F(TypedChars, ControlCharactersAreFilteredAndEnterBecomesLineFeed) {
  Start();
  struct Case {
    const char* what;
    std::vector<int> pushed;
    std::string queued;
  };
  // Only line feed, tab and backspace survive among the controls, with 13 turned into line feed
  // and 127 kept; zero queues nothing. The last case shows the value is cut to its low byte: 0x100
  // + 'q' queues 'q', and 0x100 becomes zero and is dropped.
  const Case cases[] = {
      {"printable", {'a', 'Z', ' ', '~'}, "aZ ~"},
      {"enter", {13}, "\n"},
      {"line feed, tab, backspace", {10, 9, 8}, "\n\t\b"},
      {"escape and other controls", {27, 1, 7, 31, 127}, "\x7f"},
      {"zero", {0}, ""},
      {"Latin-1 letters", {static_cast<signed char>('\xE9'), 0xFC}, "\xE9\xFC"},
      {"only the low byte counts", {0x100 + 'q', 0x100}, "q"},
  };
  for (const Case& c : cases) {
    for (const int ch : c.pushed) PushTypedChar(ch);
    EXPECT_EQ(Drain(), c.queued) << c.what;
  }
  EXPECT_FALSE(TypedCharPending());
  EXPECT_TRUE(ReadTypedKey().empty());
}

TEST_F(TypedChars, AtMost16WaitAndTheFirstOnesAreKept) {
  Start();
  // Twenty characters are pushed; the queue stops taking them at 16, so 'q' to 't' are lost rather
  // than the oldest ones.
  for (const char c : std::string("abcdefghijklmnopqrst")) PushTypedChar(c);
  EXPECT_EQ(Drain(), "abcdefghijklmnop");
  PushTypedChar('x');
  EXPECT_EQ(Drain(), "x");
}

TEST_F(TypedChars, ScriptedTextArrivesThroughTheMessagePump) {
  // The two UTF-8 bytes C3 A9 arrive as the single byte E9, one queued character for one typed
  // letter.
  Start("0 text Hi\xC3\xA9!\n1 text ok\n");
  NextFrame();
  EXPECT_EQ(Drain(), "Hi\xE9!");
  NextFrame();
  EXPECT_EQ(Drain(), "ok");
}

}  // namespace
}  // namespace kvn::test
