// A headless process with a 640 by 480 render window and the input object on it; optionally an
// automation script whose frames the tests begin themselves.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <string>

#include "runtime/base/orientation.h"
#include "runtime/input/input_lifecycle.h"
#include "runtime/platform/automation.h"
#include "runtime/platform/platform.h"
#include "tests/support/headless_runtime.h"
#include "tests/support/test_support.h"

namespace kvn::test {

class InputTest : public ::testing::Test {
 protected:
  // Starts everything; a non-empty script becomes the KVN_SCRIPT of the process.
  void Start(const std::string& script = "", bool hidePointer = false) {
    ASSERT_TRUE(StartHeadlessProcess(tmp, script, "input.script"));
    ASSERT_TRUE(platform::InitVideo());
    window = platform::OpenWindow("input test", 640, 480, 0);
    ASSERT_NE(window, nullptr);
    SetScreenOrientation(0);
    InitInput(window, hidePointer);
  }

  void TearDown() override {
    SetKeyboardWaitStep(nullptr);
    ReleaseInput();
    SetScreenOrientation(0);
    if (window != nullptr) platform::DestroyWindow(window);
    unsetenv("KVN_SCRIPT");
    unsetenv("KVN_NO_KEYBOARD_DEVICE");
  }

  // Begins the next scripted frame and takes its pumped events, as a frame present does.
  void NextFrame() {
    platform::ScriptBeginFrame();
    platform::Event event;
    while (platform::PollEvent(&event)) {
      if (event.type == platform::EventType::Text)
        for (const char c : event.text) PushTypedChar(static_cast<signed char>(c));
    }
    ResetKeyQueryCounter();
    RefreshKeyboard();
  }

  TempDir tmp;
  platform::Window* window = nullptr;
};

}  // namespace kvn::test
