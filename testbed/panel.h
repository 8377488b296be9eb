#pragma once
// The panel beside the scene, drawn with Dear ImGui. Its input comes from the host's
// input events (mouse, wheel, keys, typed text), taken in order, so it works the
// same in a window and under scripted input; in a window it is drawn with ImGui's
// OpenGL 2 renderer over the frame the host drew.
#include <deque>

#include "testbed.h"

namespace testbed {

class Gui {
public:
    /// render: draw with OpenGL (a window is open); without, the panel is laid out
    /// and takes input, but draws nothing.
    explicit Gui(bool render);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    /// Starts the panel's frame with this frame's share of the input events, and
    /// hands the scene what the panel does not take. A frame takes the events in
    /// order up to the first that would undo or blur one it took (a button's release
    /// after its press, a key's second change, a key after a click); the rest wait
    /// for the next frames, so that no press is lost however fast they come.
    void Begin(FrameInput& scene);
    /// Ends the frame and draws the panel.
    void End();

private:
    int Mods() const;

    bool render_;
    int lastMillis_ = 0;
    std::deque<sm::InputEvent> pending_;  // events for the next frames
    // The input as the events taken so far left it.
    int mouseX_ = 0, mouseY_ = 0;
    bool buttons_[3] = {};
    bool keys_[sm::INPUT_KEYS] = {};
};

}  // namespace testbed
