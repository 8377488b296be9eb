// The SDL/OpenGL backend in a real window: what is drawn is read back from the
// screen. Run under xvfb-run (see host_tests.cmake).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host.h"
#include "window.h"

namespace sm {
namespace {

struct Rgb {
    int r, g, b;
};

Rgb At(const Pixmap& p, int x, int y) {
    const uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
    return {px[0], px[1], px[2]};
}

MATCHER_P3(IsRgb, r, g, b, "") {
    return arg.r == r && arg.g == g && arg.b == b;
}

class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "x11", 0);  // no silent offscreen fallback
        HostProvideWindow();
        HostStart(HOST_BACKEND_SDL_GL);
        ASSERT_EQ(HostBackend(), HOST_BACKEND_SDL_GL);
    }
    void SetUp() override { GfxResetState(); }
    void TearDown() override { GfxClose(); }
};

TEST_F(Window, DrawsPrimitivesOntoTheScreen) {
    ASSERT_TRUE(GfxOpen(320, 240, 0, 60));
    GfxSetClsColor(10, 20, 30);
    GfxCls();
    GfxSetColor(255, 0, 0);
    GfxDrawRect(100, 50, 40, 30);
    GfxSetColor(0, 255, 0);
    GfxDrawLine(10, 200, 20, 200);
    // An L shape: its notch must stay empty.
    GfxSetColor(0, 0, 255);
    const float ell[] = {200, 100, 300, 100, 300, 120, 220, 120, 220, 200, 200, 200};
    GfxDrawPoly(ell, 12);
    GfxSetColor(255, 255, 255);
    GfxDrawText("A", 0, 0);
    // A 2 x 2 image, its black pixel masked, drawn four times as large.
    Pixmap px;
    px.width = px.height = 2;
    px.rgba = {0, 0, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255};
    Image image = GfxCreateImage(px, IMAGE_MASKED);
    GfxSetScale(4, 4);
    GfxDrawImage(image, 150, 150, 0);
    GfxFlip(0);

    Pixmap screen = GfxGrabScreen();
    ASSERT_EQ(screen.width, 320);
    ASSERT_EQ(screen.height, 240);
    const struct {
        const char* what;
        int x, y;
        Rgb want;
    } probes[] = {
        {"background", 5, 120, {10, 20, 30}},      {"rect inside", 100, 50, {255, 0, 0}},
        {"rect far corner", 139, 79, {255, 0, 0}}, {"right of rect", 140, 60, {10, 20, 30}},
        {"below rect", 120, 80, {10, 20, 30}},     {"line start", 10, 200, {0, 255, 0}},
        {"line last pixel", 20, 200, {0, 255, 0}}, {"after line", 21, 200, {10, 20, 30}},
        {"poly bar", 250, 110, {0, 0, 255}},       {"poly leg", 210, 180, {0, 0, 255}},
        {"poly notch", 260, 160, {10, 20, 30}},    {"glyph bar", 3, 6, {255, 255, 255}},
        {"glyph gap", 3, 4, {10, 20, 30}},         {"masked texel", 151, 151, {10, 20, 30}},
        {"image texel", 157, 157, {255, 255, 0}},
    };
    for (const auto& p : probes) {
        Rgb got = At(screen, p.x, p.y);
        EXPECT_THAT(got, IsRgb(p.want.r, p.want.g, p.want.b))
            << p.what << " at " << p.x << "," << p.y << ": " << got.r << " " << got.g << " "
            << got.b;
    }
}

TEST_F(Window, FullScreenCoversTheDisplay) {
    // The test display is 640 x 480 with no window manager, so only a picture of
    // the display's own size fills it (a smaller one would be letterboxed by a
    // window manager's full-screen window).
    ASSERT_TRUE(GfxOpen(640, 480, 32, 60));
    GfxSetClsColor(0, 200, 0);
    GfxCls();
    GfxSetColor(255, 0, 0);
    GfxDrawRect(0, 0, 1, 1);
    GfxFlip(0);
    Pixmap screen = GfxGrabScreen();
    ASSERT_EQ(screen.width, 640);
    ASSERT_EQ(screen.height, 480);
    EXPECT_THAT(At(screen, 0, 0), IsRgb(255, 0, 0));
    EXPECT_THAT(At(screen, 1, 1), IsRgb(0, 200, 0));
    EXPECT_THAT(At(screen, 639, 479), IsRgb(0, 200, 0));
    EXPECT_EQ(GfxDepth(), 32);
}

TEST_F(Window, OpensAgainAfterClosing) {
    Pixmap px;
    px.width = px.height = 1;
    px.rgba = {9, 99, 199, 255};
    Image image = GfxCreateImage(px, 0);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(GfxOpen(64, 48, 0, 60));
        GfxCls();
        GfxDrawImage(image, 10, 10, 0);
        GfxFlip(0);
        EXPECT_THAT(At(GfxGrabScreen(), 10, 10), IsRgb(9, 99, 199)) << "round " << round;
        GfxClose();
    }
}

}  // namespace
}  // namespace sm
