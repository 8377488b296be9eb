#pragma once
/// The graphics-mode menu shown before play in a 400 x 300 window.
namespace orb {

struct ModeChoice {
    int mode = 3;  ///< 1..4
    int width = 1024, height = 768;
    int depth = 32;    ///< 0: a window
    int renderer = 0;  ///< 0: the default renderer ("DirectX" line), 1: OpenGL
};

/// The size and depth of mode 1..4 (other values give mode 3).
ModeChoice ModeFor(int mode, int renderer);

/// One pass of the menu: draws the lines, reads the keys 1-4, X, G into choice,
/// flips. True once Enter was pressed.
bool MenuPass(ModeChoice& choice);

/// Runs the menu until Enter; the menu window must be open.
ModeChoice RunMenu();

}  // namespace orb
