#include "hud.h"

#include "gfx.h"

namespace orb {

const char* const kTitle = "Squidge Orb (Prototype) by Quillon";

std::string Underline(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c != ' ') c = '-';
    return out;
}

namespace {

struct Line {
    const char* text;
    float x, y;
};

void DrawLines(int r, int g, int b, const Line* lines, int n) {
    sm::GfxSetColor(r, g, b);
    for (int i = 0; i < n; ++i) sm::GfxDrawText(lines[i].text, lines[i].x, lines[i].y);
}

// The black marks take the even glyph places and the yellow ones the odd places,
// so every message gets an alternating row of arrows (or stars) as wide as itself.
const Line kMessages[] = {
    {" START ", 0, 800},  {"KEEP GOING", 1125, 800}, {"MIND YOUR STEP", 1495, 595},
    {"  UP  ", 420, 545}, {"ALMOST THERE", 710, 45}, {" CONGRATULATIONS ", 1900, 195},
};
const Line kBlackMarks[] = {
    {"> > > >", 0, 815},
    {"> > > > > ", 1125, 815},
    {"< < < < < < < ", 1495, 610},
    {"< < < ", 420, 560},
    {"> > > > > > ", 710, 60},
    {"* * * * * * * * *", 1900, 180},
    {"* * * * * * * * *", 1900, 210},
};
const Line kYellowMarks[] = {
    {" > > > ", 0, 815},
    {" > > > > >", 1125, 815},
    {" < < < < < < <", 1495, 610},
    {" < < <", 420, 560},
    {" > > > > > >", 710, 60},
    {" * * * * * * * * ", 1900, 180},
    {"*               *", 1900, 195},
    {" * * * * * * * * ", 1900, 210},
};

template <class T, int N>
constexpr int Count(const T (&)[N]) {
    return N;
}

}  // namespace

void DrawMessages() {
    DrawLines(127, 0, 0, kMessages, Count(kMessages));
    DrawLines(0, 0, 0, kBlackMarks, Count(kBlackMarks));
    DrawLines(255, 255, 0, kYellowMarks, Count(kYellowMarks));
}

void DrawHud(int frameTimeMs, int w, int h) {
    const std::string title = kTitle;
    const std::string lines[] = {
        title,
        Underline(title),
        "[LEFT ARROW] - Roll left",
        "[RIGHT ARROW] - Roll right",
        "[UP ARROW] - Bounce/Jump",
        "[SPACEBAR] - Reset blob",
        "[ESCAPE] - Exit",
        "Frame time: " + std::to_string(frameTimeMs) + "ms",
    };
    // The controls are grouped: blank rows after the underline and after the
    // bounce and reset lines.
    const float ys[] = {15, 30, 60, 75, 90, 120, 150, 180};
    // Each line in its own shade from blue to light blue.
    const int greens[] = {0, 31, 63, 95, 127, 159, 191, 223};

    sm::GfxSetColor(0, 0, 0);
    for (int i = 0; i < 8; ++i) sm::GfxDrawText(lines[i], 17, ys[i] + 2);
    sm::GfxDrawText("Powered by SpryMesh", static_cast<float>(w - 173), static_cast<float>(h - 28));

    for (int i = 0; i < 8; ++i) {
        sm::GfxSetColor(0, greens[i], 255);
        sm::GfxDrawText(lines[i], 15, ys[i]);
    }
    // "Spry" starts eleven glyphs in; "    Mesh" starts there too and steps over it.
    float lx = static_cast<float>(w - 175), ly = static_cast<float>(h - 30);
    sm::GfxSetColor(255, 255, 255);
    sm::GfxDrawText("Powered by", lx, ly);
    sm::GfxSetColor(255, 0, 0);
    sm::GfxDrawText("Spry", lx + 88, ly);
    sm::GfxSetColor(0, 0, 255);
    sm::GfxDrawText("    Mesh", lx + 88, ly);
}

}  // namespace orb
