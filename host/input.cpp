// Key and button state shared by every backend: backends (or scripted input)
// feed raw edges, callers read held state and counted presses.
#include "input.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "host_internal.h"

namespace sm {
namespace {

InputState input;
std::deque<InputEvent> events;
bool external = false;

// Events waiting for a reader: a few seconds of fast typing and mouse motion.
constexpr size_t kMaxEvents = 1024;

void Queue(InputEvent e) {
    if (events.size() >= kMaxEvents) events.pop_front();
    events.push_back(std::move(e));
}

void Queue(InputEvent::Kind kind, int code, bool down = false) {
    InputEvent e;
    e.kind = kind;
    e.code = code;
    e.down = down;
    Queue(std::move(e));
}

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

int InputMouseWheel() {
    const int steps = input.wheel;
    input.wheel = 0;
    return steps;
}

std::string InputText() {
    std::string text;
    text.swap(input.text);
    return text;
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
    input.wheel = 0;
    input.text.clear();
    events.clear();
}

std::vector<InputEvent> InputTakeEvents() {
    std::vector<InputEvent> out(std::make_move_iterator(events.begin()),
                                std::make_move_iterator(events.end()));
    events.clear();
    return out;
}

// A press counts once however long the key is held: auto-repeat is not a hit.
void InputFeedKey(int key, bool down) {
    if (external || !ValidKey(key)) return;
    if (down && !input.down[key]) Count(input.hits[key]);
    if (down != (input.down[key] != 0)) Queue(InputEvent::KEY, key, down);
    input.down[key] = down ? 1 : 0;
}

void InputFeedMouseButton(int button, bool down) {
    if (external || !ValidButton(button)) return;
    if (down && !input.buttonDown[button]) Count(input.buttonHits[button]);
    if (down != (input.buttonDown[button] != 0)) Queue(InputEvent::BUTTON, button, down);
    input.buttonDown[button] = down ? 1 : 0;
}

void InputFeedMouseMove(int x, int y) {
    if (external) return;
    if (x != input.mouseX || y != input.mouseY) {
        InputEvent e;
        e.kind = InputEvent::MOVE;
        e.x = x;
        e.y = y;
        Queue(std::move(e));
    }
    input.mouseX = x;
    input.mouseY = y;
}

void InputFeedWheel(int steps) {
    if (external) return;
    // Saturating, as the hit counts are.
    const long sum = static_cast<long>(input.wheel) + steps;
    input.wheel = static_cast<int>(std::clamp<long>(sum, -1000000, 1000000));
    if (steps != 0) Queue(InputEvent::WHEEL, steps);
}

// Text waiting for a reader is kept to a bound: a program that never asks for it
// does not grow without end.
void InputFeedText(const std::string& utf8) {
    if (external) return;
    constexpr size_t kMaxText = 4096;
    if (input.text.size() + utf8.size() <= kMaxText) input.text += utf8;
    if (utf8.empty()) return;
    InputEvent e;
    e.kind = InputEvent::TEXT;
    e.text = utf8;
    Queue(std::move(e));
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
