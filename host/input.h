#pragma once
/// Keyboard and mouse polling. Key numbers are the Windows virtual-key codes.
#include <cstdint>
#include <string>
#include <vector>

namespace sm {

enum {
    KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_SPACE = 32,
    KEY_LEFT = 37, KEY_UP = 38, KEY_RIGHT = 39, KEY_DOWN = 40,
    KEY_0 = 48, KEY_1 = 49, KEY_2 = 50, KEY_3 = 51, KEY_4 = 52,
    KEY_A = 65, KEY_G = 71, KEY_X = 88, KEY_Z = 90,
};
enum { MOUSE_LEFT = 1, MOUSE_RIGHT = 2, MOUSE_MIDDLE = 3 };
enum { INPUT_KEYS = 256, INPUT_BUTTONS = 4 };

/// Presses of key since it was last asked; the count is then cleared.
int InputKeyHit(int key);
/// 1 while key is held.
int InputKeyDown(int key);
/// Clicks of button since it was last asked; the count is then cleared.
int InputMouseHit(int button);
int InputMouseDown(int button);
/// Mouse position in window pixels.
int InputMouseX();
int InputMouseY();
/// Steps the mouse wheel turned since it was last asked, away from the user
/// positive; the count is then cleared.
int InputMouseWheel();
/// The text typed since it was last asked (UTF-8), for text fields; then cleared.
std::string InputText();
void InputHideMouse();
void InputShowMouse();
/// Forgets pending key and mouse hits (GfxOpen and GfxClose do this).
void InputFlush();

/// One raw event as it was fed, for a reader that needs the order of things within a
/// frame: a click's press and release, a key pressed while Ctrl was held.
struct InputEvent {
    enum Kind { KEY, BUTTON, MOVE, WHEEL, TEXT };
    Kind kind = KEY;
    int code = 0;       // KEY: the key; BUTTON: the button; WHEEL: the steps
    bool down = false;  // KEY, BUTTON: pressed, else released
    int x = 0, y = 0;   // MOVE: the mouse position
    std::string text;   // TEXT: what was typed (UTF-8)
};
/// The events fed since they were last taken, oldest first; then cleared. A press
/// or release is an event only when it changes the key or button (auto-repeat is
/// none). Up to a bound: in a program that never takes them, the oldest go.
std::vector<InputEvent> InputTakeEvents();

/// Raw events, as backends and scripted input deliver them.
void InputFeedKey(int key, bool down);
void InputFeedMouseButton(int button, bool down);
void InputFeedMouseMove(int x, int y);
void InputFeedWheel(int steps);
void InputFeedText(const std::string& utf8);

/// The whole input state, for recording and replaying it.
struct InputState {
    uint8_t down[INPUT_KEYS] = {};
    uint16_t hits[INPUT_KEYS] = {};
    uint8_t buttonDown[INPUT_BUTTONS] = {};
    uint16_t buttonHits[INPUT_BUTTONS] = {};
    int mouseX = 0, mouseY = 0;
    int wheel = 0;     // wheel steps not yet asked for
    std::string text;  // text not yet asked for
};
InputState InputSave();
void InputLoad(const InputState& state);
/// While on, events from the backend are dropped (a replay drives the input).
void InputSetExternal(bool on);

}  // namespace sm
