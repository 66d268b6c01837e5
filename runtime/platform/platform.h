// The platform layer: every service the runtime needs from the operating system, and the only code
// that talks to SDL and to the process, window, input and audio services. Implemented on SDL2 and
// POSIX or Win32 (files, sockets, the process and system information have headers of their own:
// os_files.h, os_sockets.h, os_process.h, os_system_info.h); under KVN_HEADLESS=1 the same calls
// run without a display, without a sound device and on a virtual clock, and KVN_SCRIPT feeds
// scripted input through them (automation.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/platform/os_process.h"

namespace kvn::platform {

// ---- Process -----------------------------------------------------------------------------------

// Reads the automation environment and prepares the process (signal handlers for SIGINT and SIGTERM,
// the automation script). Returns false after printing one line on standard error when the program
// cannot run here (no display and not headless, or a malformed script).
bool InitProcess(int argc, char** argv);

bool IsHeadless();
const std::string& ProcessCommandLine();  // program name and arguments joined by blanks
// The executable, the temporary folder, the debugger, freed memory, the environment: os_process.h.
void ShowMessageBox(const char* title, const char* text);  // warning box; logged only when headless
void Beep();
[[noreturn]] void ExitProcess(int status);

// ---- Clock -------------------------------------------------------------------------------------

// A counter of microseconds. On the virtual clock (headless, unless KVN_REAL_CLOCK=1) it advances
// only through SleepMs, SleepUntil and SpinWait.
int64_t CounterValue();
void SleepMs(int ms);                   // ms <= 0 yields
void SleepUntil(int64_t counterValue);  // until CounterValue() reaches it; at once when it has
void SpinWait();                        // one step of a busy wait; on the virtual clock it advances 0.05 ms
bool IsVirtualClock();

// ---- Window and OpenGL context -----------------------------------------------------------------

struct Window;  // opaque
using GLContext = void*;

struct DisplaySize {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
};

bool InitVideo();
void QuitVideo();
DisplaySize DesktopSize();
// Work area of the display the window is on (the whole desktop when unknown).
DisplaySize WorkArea(Window* window);

// Creates a hidden, resizable window with an OpenGL-capable surface (RGBA, double buffered).
// samples > 0 asks for a multisampled format, with depth 24 and stencil 8. What the runtime draws is a
// picture of width by height: pixel reads and screenshots see that picture, and each buffer swap shows
// it scaled to the window's size with its aspect kept and black bars beside it.
Window* OpenWindow(const char* title, int width, int height, int samples);
// The picture has a depth buffer of 24 bits and a stencil buffer of 8 from the first call on (until
// then it has neither: drawing in two dimensions never reads them). Returns the framebuffer that now
// stands for the screen when drawing has moved to it from the window's own (framebuffer 0), else 0.
// Without a picture only a multisampled window has them.
unsigned UseDepthAndStencil();
// The framebuffer that stands for the screen: 0, the window's own, or the picture's.
unsigned ScreenFramebuffer();
// What drawing the graphics layer holds back, drawn before the picture is shown or photographed
// (also when a window event shows it in the middle of a frame); null for none.
void SetPendingDrawFlush(void (*flush)());
// Writes the picture of a presented frame that a script asked for to path as PNG: width × height
// pixels of red, green, blue and alpha (opaque), the bottom row first, as OpenGL reads them back;
// false when the file cannot be written.
using ScreenshotWriter = bool (*)(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp);
// The layer that writes picture files installs the writer; until then a screenshot is not written.
void SetScreenshotWriter(ScreenshotWriter writer);
void DestroyWindow(Window* window);
void SetWindowTitle(Window* window, const char* title);
void ShowWindow(Window* window);
void HideWindow(Window* window);
void RaiseWindow(Window* window);
void PlaceWindow(Window* window, int x, int y, int width, int height);
void ClientSize(Window* window, int* width, int* height);
// Switches the window between a desktop window and an exclusive fullscreen display mode of its size.
bool SetFullscreen(Window* window, bool fullscreen, int bitsPerPixel);
// Switches the window between filling the desktop (no display mode change) and its earlier place.
bool SetDesktopFullscreen(Window* window, bool fullscreen);

// Where a picture of pictureWidth by pictureHeight shows in a window of windowWidth by
// windowHeight: as large as fits with its aspect kept, centred (y counted from the top).
struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
};
PictureRect FitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);
// The picture pixel under window position (x, y) of a picture shown at `rect` (outside the picture
// over the bars), and the window position of a picture pixel.
void WindowToPicture(const PictureRect& rect, int pictureWidth, int pictureHeight, int* x, int* y);
void PictureToWindow(const PictureRect& rect, int pictureWidth, int pictureHeight, int* x, int* y);

GLContext CreateGLContext(Window* window);
bool MakeCurrent(Window* window, GLContext context);
void DeleteGLContext(GLContext context);
// Whether the current context offers this extension (a whole name of its extension list) or the GL
// library exports a function of this name (which says the function exists, not that this driver
// does more than accept the call). Unlike the context's procedure look-up it never takes an unknown
// "gl..." name for a function.
bool GLProvides(const char* name);
// The extension string of the current context ("" when there is none).
const char* GLExtensionString();
// The entry points beyond OpenGL 1.1 and their loader: gl_functions.h.
bool SwapBuffers(Window* window);
// Whether a multisampled format with this many samples can be had.
bool MultisampleAvailable(int samples);

// ---- Events ------------------------------------------------------------------------------------

enum class EventType : uint8_t {
  None,
  Close,  // the window's close request, SIGINT or SIGTERM, or a scripted close
  FocusLost,
  FocusGained,
  KeyDown,  // scanCode: the runtime's scan code (1 Escape, 2..11 digits, 57 Space, 200 Up, ...)
  KeyUp,
  Text,         // text: typed characters as Latin-1 bytes
  MouseButton,  // button 0 left, 1 right, 2 middle ...; down
  MouseWheel,   // wheel: steps, positive away from the user
  MouseMove,    // a scripted pointer move: x, y on the picture
  JoystickAdded,
  JoystickRemoved,
  ControllerButton,  // a scripted game controller: button (a ControllerButton), down
  ControllerStick,   // a scripted game controller's left stick: stickX, stickY
  Screenshot,        // text: the PNG path a script asked for; taken at the next buffer swap
};

// The game controller buttons that play (game_controllers.h says what each one does).
enum ControllerButton : int {
  kPadUp,
  kPadDown,
  kPadLeft,
  kPadRight,
  kPadSouth,
  kPadStart,
  kPadBack,
  kControllerButtonCount
};

struct Event {
  EventType type = EventType::None;
  int scanCode = 0;
  bool down = false;
  int button = 0;
  int wheel = 0;
  bool alt = false;  // KeyDown: an Alt key is held
  int stickX = 0, stickY = 0;
  int x = 0, y = 0;
  std::string text;
};

// Takes the next pending event of the window (and scripted events due now). False when none waits.
bool PollEvent(Event* event);
// Whether an event waits, without taking it.
bool PeekEvent();
// Whether a close request (the window's, SIGINT or SIGTERM) waits, without taking it: long waits
// outside the message pump give up on it so that the pump can take it soon.
bool CloseRequestPending();

// ---- Keyboard, mouse, joysticks ----------------------------------------------------------------

constexpr int kKeyCount = 256;

// Input is read in polls, one a frame: a key, mouse button or controller button pressed since the
// previous poll reads as down from this poll until the next one, even when it was released again
// before this poll, so that no tap between two polls is lost (the scripted keys and controller of
// the frame's events the same way). Between polls the reads below give the state held now plus the
// presses this poll took.
void PollInput();
// Fills state[0..255] with 0x80 for keys held down or pressed since the poll before the last one,
// by the runtime's scan codes.
void ReadKeyboard(uint8_t state[kKeyCount]);
// Turns a held scan code into the runtime's scan-code numbering; 0 for keys without one.
int ScanCodeFromSdl(int sdlScancode);
// False when KVN_NO_KEYBOARD_DEVICE=1: the runtime then reads keys as virtual keys (below).
bool KeyboardDeviceAvailable();
// Fills state[0..255] with 0x80 for keys held down, by Windows virtual-key codes of the keyboard's
// layout (scripted keys count as a US keyboard's).
void ReadVirtualKeys(uint8_t state[kKeyCount]);
// Whether the render window has the keyboard focus (under a script or headless: the last scripted
// focus event says).
bool WindowHasFocus();

struct MouseState {
  int x = 0, y = 0;      // pointer position on the picture (outside it in the black bars)
  int dx = 0, dy = 0;    // movement since the previous read
  uint32_t buttons = 0;  // bit n: button n held, or pressed before the last poll (PollInput)
};
// Headless, the pointer stays where WarpMouse last put it and never moves by itself, and holds no
// button. A script with mouse events drives the mouse instead (automation.h).
MouseState ReadMouse();
void SetRelativeMouse(bool relative);
void ShowCursor(bool show);
void WarpMouse(Window* window, int x, int y);  // a position on the picture

struct JoystickState {
  std::string name;
  int axes[8] = {};      // -32768 .. 32767
  int hats[4] = {};      // SDL hat bits, 0 centred
  uint32_t buttons = 0;  // bit n: button n held
  int axisCount = 0, hatCount = 0, buttonCount = 0;
};
int JoystickCount();
bool ReadJoystick(int index, JoystickState* state);

// ---- Audio -------------------------------------------------------------------------------------

// The mixer fills 16-bit interleaved stereo frames at the device rate.
using AudioCallback = void (*)(void* user, int16_t* frames, int frameCount);

// Starts the sound driver ahead of OpenAudio, which then only opens the device: probing the sound
// servers and devices takes milliseconds that a caller can spend while it waits anyway. Headless,
// or when the driver cannot start, OpenAudio goes on as it would without it.
void PrepareAudio();
// Opens the one output device (22050 Hz, 2 channels, 16 bits). With no device, or headless, the
// callback is driven from the clock by PumpAudio instead. Returns false when nothing can be had.
bool OpenAudio(int rate, AudioCallback callback, void* user);
void CloseAudio();
void LockAudio();
void UnlockAudio();
bool AudioDeviceOpen();
// What the sound library reported since the last call (a machine without a sound card gets a few
// errors when SDL starts it), each message once a process, as one line; empty when it said nothing
// new. The library's own printing to standard error is switched off.
std::string TakeSoundLibraryMessages();
// Without a device: calls the callback for the frames that the clock says have played since the
// previous call. Harmless with a device.
void PumpAudio();

}  // namespace kvn::platform
