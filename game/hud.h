#pragma once
/// On-screen texts: the progress messages in the world and the heads-up display.
#include <string>

namespace orb {

/// The game's title line.
extern const char* const kTitle;

/// The title with every character but a blank replaced by '-'.
std::string Underline(const std::string& text);

/// The progress messages and their arrow rows, at world positions under the
/// current origin.
void DrawMessages();

/// The heads-up display in screen space for a screen of w x h: title, controls,
/// the frame time and the logo.
void DrawHud(int frameTimeMs, int w, int h);

}  // namespace orb
