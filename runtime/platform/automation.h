// Scripted input for running without a person at the keyboard or controller (KVN_SCRIPT): one
// event a line, "FRAME EVENT". The events of frame N are delivered during the N-th frame present (counted from 0):
// key states at its input poll, everything else at its message pump. A wait that presents no
// frames takes the events of the next frame instead, so a script can always end a wait.
#pragma once

#include <string>
#include <vector>

#include "runtime/platform/game_controllers.h"
#include "runtime/platform/platform.h"

namespace kvn::platform {

struct ScriptEvent {
  int frame = 0;
  int line = 0;
  Event event;
};

// Parses a script text; on a malformed line returns false with "FILE:LINE: reason" in *error.
bool ParseScript(const std::string& text, const std::string& fileName, std::vector<ScriptEvent>* events,
                 std::string* error);

// Reads KVN_SCRIPT when set. False with a message when the file cannot be read or is malformed.
// Relative shot paths are made absolute against the current folder.
bool LoadScriptFromEnvironment(std::string* error);

bool ScriptActive();

// Called once at the start of every frame present: makes that frame's events due.
void ScriptBeginFrame();
// Called by a wait that presents no frames: makes the next frame's events due. When headless and the
// script has nothing left, an unbounded wait would never end: a close request is made due instead.
void ScriptWaitStep(bool unbounded);

// The input poll: applies the due key and controller events to the scripted keyboard and
// controller, noting every key and button they press; false when no script runs.
bool ScriptPollInput();
// The scripted keyboard as the last poll left it: held keys, and the keys pressed since the poll
// before (a key pressed and released within one frame reads as down once); false when no script runs.
bool ScriptReadKeyboard(uint8_t state[kKeyCount]);
// The scripted controller by the same rule; false when no script runs.
bool ScriptReadController(ControllerState* controller);
// The scripted mouse, when the script has any mouse event ("mouse X Y", "mouse BUTTON down|up"): it then
// stands in for the real one. The pointer as the last poll left it, its movement since the previous
// read, and the buttons held or pressed since the poll before; false when no script drives the mouse.
bool ScriptReadMouse(MouseState* mouse);
// Places the scripted pointer (a program's own warp); false when no script drives the mouse.
bool ScriptWarpMouse(int x, int y);
// Takes the next due event that travels through the message pump.
bool ScriptPollEvent(Event* event);
bool ScriptEventPending();

}  // namespace kvn::platform
