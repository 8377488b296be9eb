// Key and button state shared by every backend: backends (or scripted input)
// feed raw edges, callers read held state and counted presses.
#include "input.h"

#include <limits>

#include "host_internal.h"

namespace sm {
namespace {

InputState input;
bool external = false;
bool mouseVisible = true;

bool ValidKey(int key) {
    return key >= 0 && key < INPUT_KEYS;
}
bool ValidButton(int button) {
    return button >= 0 && button < INPUT_BUTTONS;
}

void Count(uint16_t& hits) {
    if (hits < std::numeric_limits<uint16_t>::max()) ++hits;
}

}  // namespace

int InputKeyHit(int key) {
    if (!ValidKey(key)) return 0;
    int hits = input.hits[key];
    input.hits[key] = 0;
    return hits;
}

int InputKeyDown(int key) {
    return ValidKey(key) && input.down[key] ? 1 : 0;
}

int InputMouseHit(int button) {
    if (!ValidButton(button)) return 0;
    int hits = input.buttonHits[button];
    input.buttonHits[button] = 0;
    return hits;
}

int InputMouseDown(int button) {
    return ValidButton(button) && input.buttonDown[button] ? 1 : 0;
}
int InputMouseX() {
    return input.mouseX;
}
int InputMouseY() {
    return input.mouseY;
}

void InputHideMouse() {
    mouseVisible = false;
    if (GfxBackend* backend = ActiveBackend()) backend->SetMouseVisible(false);
}

void InputShowMouse() {
    mouseVisible = true;
    if (GfxBackend* backend = ActiveBackend()) backend->SetMouseVisible(true);
}

void InputFlush() {
    for (auto& hits : input.hits) hits = 0;
    for (auto& hits : input.buttonHits) hits = 0;
}

// A press counts once however long the key is held: auto-repeat is not a hit.
void InputFeedKey(int key, bool down) {
    if (external || !ValidKey(key)) return;
    if (down && !input.down[key]) Count(input.hits[key]);
    input.down[key] = down ? 1 : 0;
}

void InputFeedMouseButton(int button, bool down) {
    if (external || !ValidButton(button)) return;
    if (down && !input.buttonDown[button]) Count(input.buttonHits[button]);
    input.buttonDown[button] = down ? 1 : 0;
}

void InputFeedMouseMove(int x, int y) {
    if (external) return;
    input.mouseX = x;
    input.mouseY = y;
}

bool InputMouseVisible() {
    return mouseVisible;
}

InputState InputSave() {
    return input;
}
void InputLoad(const InputState& state) {
    input = state;
}
void InputSetExternal(bool on) {
    external = on;
}

}  // namespace sm
