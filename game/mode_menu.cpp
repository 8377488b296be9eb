#include "mode_menu.h"

#include "gfx.h"
#include "input.h"
#include "physics.h"

namespace orb {

namespace {

struct ModeRow {
    int key, width, height, depth;
    float y;
    const char* text;
};

const ModeRow kModes[4] = {
    {sm::KEY_1, 800, 600, 0, 30, "[1] - 800x600 (windowed)"},
    {sm::KEY_2, 800, 600, 32, 45, "[2] - 800x600"},
    {sm::KEY_3, 1024, 768, 32, 60, "[3] - 1024x768"},
    {sm::KEY_4, 1280, 768, 32, 75, "[4] - 1280x768 (widescreen)"},
};

struct RendererRow {
    int key;
    float y;
    const char* text;
};

const RendererRow kRenderers[2] = {
    {sm::KEY_X, 105, "[x] - DirectX"},
    {sm::KEY_G, 120, "[g] - OpenGL"},
};

}  // namespace

ModeChoice ModeFor(int mode, int renderer) {
    if (mode < 1 || mode > 4) mode = 3;
    const ModeRow& row = kModes[mode - 1];
    ModeChoice c;
    c.mode = mode;
    c.width = row.width;
    c.height = row.height;
    c.depth = row.depth;
    c.renderer = renderer;
    return c;
}

bool MenuPass(ModeChoice& choice) {
    sm::GfxCls();
    sm::GfxSetColor(255, 255, 255);
    sm::GfxDrawText("Select graphics mode", 0, 0);
    sm::GfxDrawText("--------------------", 0, 15);
    for (const ModeRow& row : kModes) sm::GfxDrawText(row.text, 0, row.y);
    for (const RendererRow& row : kRenderers) sm::GfxDrawText(row.text, 0, row.y);
    sm::GfxDrawText("[ENTER] - To continue", 0, 150);

    // Red to yellow and back every 1440 ms.
    int g = static_cast<int>(sm::SinDeg(sm::ClockMillis() * 0.25) * 127 + 127);
    sm::GfxSetColor(255, g, 0);
    const ModeRow& mode = kModes[choice.mode - 1];
    sm::GfxDrawText(mode.text, 0, mode.y);
    const RendererRow& renderer = kRenderers[choice.renderer];
    sm::GfxDrawText(renderer.text, 0, renderer.y);

    // Asked in this order, so a later key pressed in the same pass wins.
    for (int i = 0; i < 4; ++i) {
        if (sm::InputKeyHit(kModes[i].key)) choice = ModeFor(i + 1, choice.renderer);
    }
    for (int i = 0; i < 2; ++i) {
        if (sm::InputKeyHit(kRenderers[i].key)) choice.renderer = i;
    }
    sm::GfxFlip(-1);
    return sm::InputKeyHit(sm::KEY_ENTER) != 0;
}

ModeChoice RunMenu() {
    ModeChoice choice;
    while (!MenuPass(choice)) {
    }
    return choice;
}

}  // namespace orb
