#pragma once
// The panel beside the scene, drawn with Dear ImGui. Its input comes from the host's
// input services (mouse, wheel, keys, typed text), so it works the same in a window
// and under scripted input; in a window it is drawn with ImGui's OpenGL 2 renderer
// over the frame the host drew.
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

    /// Starts the panel's frame with this frame's input, and hands the scene what
    /// the panel does not take.
    void Begin(FrameInput& scene);
    /// Ends the frame and draws the panel.
    void End();

private:
    bool render_;
    bool released_[3] = {};  // a click within one frame: the button is let go a frame later
    int lastMillis_ = 0;
};

}  // namespace testbed
