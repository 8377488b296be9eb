// Drawing state, transforms, images and input, asserted on the headless backend's
// recorded primitives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "host.h"

namespace sm {
namespace {

using headless::Prim;
using headless::PrimKind;

class Gfx : public ::testing::Test {
protected:
    void SetUp() override {
        HostStart(HOST_BACKEND_HEADLESS);
        ASSERT_EQ(HostBackend(), HOST_BACKEND_HEADLESS);
        GfxResetState();
        ASSERT_TRUE(GfxOpen(800, 600, 0, 60));
        headless::ClearPrims();
        InputSetExternal(false);
        InputLoad(InputState());
    }
    void TearDown() override {
        GfxClose();
        GfxResetState();
    }

    // The only primitive recorded since SetUp.
    static const Prim& Only() {
        EXPECT_EQ(headless::Prims().size(), 1u);
        static Prim none{};
        return headless::Prims().empty() ? none : headless::Prims().back();
    }

    static void ExpectPoints(const Prim& p, const std::vector<float>& want) {
        ASSERT_EQ(p.pts.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(p.pts[i], want[i], 1e-4) << "coordinate " << i;
    }
};

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("sm_host_gfx_" + std::to_string(getpid()) + "_" + name))
        .string();
}

// A pixmap whose every pixel is (r, g, b, 255).
Pixmap Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Pixmap p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), {r, g, b, 255});
    return p;
}

// ---------------------------------------------------------------- transform

TEST_F(Gfx, SetHandleStoresTheNegation) {
    GfxSetHandle(15, -20);
    float hx, hy;
    GfxGetHandle(hx, hy);
    EXPECT_EQ(hx, -15);
    EXPECT_EQ(hy, 20);
}

struct RectCase {
    const char* name;
    float rot, sx, sy, handleX, handleY, ox, oy;
    float x, y, w, h;
    std::vector<float> corners;  // TL, TR, BR, BL
};

TEST_F(Gfx, RectCornersFollowHandleRotationScaleAndOrigin) {
    const RectCase cases[] = {
        {"plain, shifted by origin",
         0,
         1,
         1,
         0,
         0,
         5,
         5,
         10,
         20,
         30,
         40,
         {15, 25, 45, 25, 45, 65, 15, 65}},
        {"pivot on the handle point",
         0,
         1,
         1,
         15,
         20,
         0,
         0,
         100,
         100,
         30,
         40,
         {85, 80, 115, 80, 115, 120, 85, 120}},
        // ix = 0, iy = -1, jx = 2, jy = 0: x' = 100 - v, y' = 100 + 2u.
        {"quarter turn, uneven scale",
         90,
         2,
         1,
         15,
         20,
         0,
         0,
         100,
         100,
         30,
         40,
         {120, 70, 120, 130, 80, 130, 80, 70}},
        {"half turn about the corner",
         180,
         1,
         1,
         0,
         0,
         0,
         0,
         50,
         50,
         10,
         4,
         {50, 50, 40, 50, 40, 46, 50, 46}},
        {"mirrored", 0, -1, 1, 0, 0, 0, 0, 50, 50, 10, 4, {50, 50, 40, 50, 40, 54, 50, 54}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        headless::ClearPrims();
        GfxSetRotation(c.rot);
        GfxSetScale(c.sx, c.sy);
        GfxSetHandle(c.handleX, c.handleY);
        GfxSetOrigin(c.ox, c.oy);
        GfxDrawRect(c.x, c.y, c.w, c.h);
        ASSERT_EQ(Only().kind, PrimKind::Rect);
        ExpectPoints(Only(), c.corners);
    }
}

// The plain variant is the radian functions to the bit (the simulation's results
// rest on it); the drawing variant snaps whole quarter turns and is otherwise the
// same to rounding.
TEST(DegTrig, PlainIsTheRadianFunctionsAndQuarterExactSnapsQuarterTurns) {
    const double toRad = M_PI / 180;
    for (double a = -720; a <= 720; a += 7.5) {
        SCOPED_TRACE(a);
        EXPECT_EQ(SinDeg(a), std::sin(a * toRad));
        EXPECT_EQ(CosDeg(a), std::cos(a * toRad));
        EXPECT_NEAR(std::remainder(Atan2Deg(SinDeg(a), CosDeg(a)) - a, 360.0), 0, 1e-9);
        const bool quarter = std::fmod(a, 90.0) == 0;
        const double s = SinDegQuarterExact(a), c = CosDegQuarterExact(a);
        if (quarter) {
            EXPECT_EQ(std::fabs(s) + std::fabs(c), 1.0);
            EXPECT_EQ(s, std::round(SinDeg(a)));
            EXPECT_EQ(c, std::round(CosDeg(a)));
        }
        EXPECT_NEAR(s, SinDeg(a), 1e-12);
        EXPECT_NEAR(c, CosDeg(a), 1e-12);
    }
    EXPECT_NE(CosDeg(90), 0.0) << "only the drawing variant snaps";
}

TEST_F(Gfx, RotationBy45DegreesTurnsAboutTheHandle) {
    GfxSetRotation(45);
    GfxSetHandle(5, 0);
    GfxDrawRect(0, 0, 10, 0);
    const float r = 5 * std::sqrt(0.5f);
    ExpectPoints(Only(), {-r, -r, r, r, r, r, -r, -r});
}

TEST_F(Gfx, LineRunsFromItsFirstPointByTheLocalDifference) {
    GfxSetRotation(90);
    GfxSetOrigin(1, 2);
    GfxSetLineWidth(3);
    GfxSetColor(10, 20, 300);
    GfxDrawLine(10, 10, 20, 10);
    const Prim& p = Only();
    EXPECT_EQ(p.kind, PrimKind::Line);
    ExpectPoints(p, {11, 12, 11, 22});
    EXPECT_EQ(p.lineWidth, 3);
    EXPECT_EQ(p.b, 255);  // colours clamp
    EXPECT_EQ(p.rotation, 90);
}

TEST_F(Gfx, ExplicitFormsTakeHandleAndPlacementButNotTheOrigin) {
    GfxSetOrigin(1000, 1000);
    GfxSetHandle(99, 99);
    GfxSetScale(2, 2);
    const float tri[] = {0, 0, 10, 0, 0, 10};
    GfxDrawPolyAt(tri, 6, -1, -1, 50, 60);
    GfxDrawLineAt(0, 0, 10, 0, -1, -1, 50, 60);
    ASSERT_EQ(headless::Prims().size(), 2u);
    ExpectPoints(headless::Prims()[0], {48, 58, 68, 58, 48, 78});
    ExpectPoints(headless::Prims()[1], {48, 58, 68, 58});
}

TEST_F(Gfx, PolyNeedsThreeWholePoints) {
    const float xy[] = {0, 0, 10, 0, 10, 10, 0, 10};
    for (int count : {0, 2, 4, 5, 7}) {
        headless::ClearPrims();
        GfxDrawPoly(xy, count);
        EXPECT_TRUE(headless::Prims().empty()) << count << " values";
    }
    GfxDrawPoly(nullptr, 6);
    EXPECT_TRUE(headless::Prims().empty());
    GfxSetOrigin(1, 1);
    GfxDrawPoly(std::vector<float>(xy, xy + 8));
    ASSERT_EQ(Only().kind, PrimKind::Poly);
    ExpectPoints(Only(), {1, 1, 11, 1, 11, 11, 1, 11});
}

TEST_F(Gfx, TextBoxIsEightPixelsPerCharacter) {
    GfxSetScale(2, 1);
    GfxDrawText("Hi!", 10, 20);
    const Prim& p = Only();
    EXPECT_EQ(p.kind, PrimKind::Text);
    EXPECT_EQ(p.text, "Hi!");
    ExpectPoints(p, {10, 20, 58, 20, 58, 36, 10, 36});
}

TEST_F(Gfx, PrimitivesCarryTheDrawingState) {
    GfxSetColor(1, 2, 3);
    GfxSetAlpha(0.25f);
    GfxSetBlend(BLEND_LIGHT);
    GfxSetClsColor(7, 8, 9);
    GfxCls();
    GfxDrawOval(0, 0, 4, 4);
    GfxFlip(0);
    const auto& prims = headless::Prims();
    ASSERT_EQ(prims.size(), 3u);
    EXPECT_EQ(prims[0].kind, PrimKind::Cls);
    EXPECT_EQ(prims[0].r * 10000 + prims[0].g * 100 + prims[0].b, 70809);
    EXPECT_EQ(prims[1].kind, PrimKind::Oval);
    EXPECT_EQ(prims[1].r * 10000 + prims[1].g * 100 + prims[1].b, 10203);
    EXPECT_EQ(prims[1].alpha, 0.25f);
    EXPECT_EQ(prims[1].blend, BLEND_LIGHT);
    EXPECT_EQ(prims[2].kind, PrimKind::Flip);
}

TEST_F(Gfx, ResetStateRestoresDefaults) {
    GfxSetColor(1, 2, 3);
    GfxSetBlend(BLEND_SHADE);
    GfxSetScale(3, 3);
    GfxSetMaskColor(4, 5, 6);
    GfxResetState();
    int r, g, b;
    GfxGetColor(r, g, b);
    EXPECT_EQ(r + g + b, 765);
    EXPECT_EQ(GfxGetBlend(), BLEND_MASK);
    EXPECT_EQ(GfxGetAlpha(), 1);
    float sx, sy;
    GfxGetScale(sx, sy);
    EXPECT_EQ(sx, 1);
    GfxGetMaskColor(r, g, b);
    EXPECT_EQ(r + g + b, 0);
}

// ---------------------------------------------------------------- images

TEST_F(Gfx, ImageBoxMovesByMinusItsOwnHandleNotTheDrawingHandle) {
    Image image = GfxCreateImage(Solid(4, 2, 9, 9, 9), 0);
    ASSERT_TRUE(image);
    GfxSetImageHandle(image, 2, 1);
    GfxSetHandle(100, 100);
    GfxSetOrigin(1, 1);
    GfxDrawImage(image, 10, 10, 0);
    GfxSetScale(2, 2);
    GfxDrawImage(image, 10, 10, 0);
    GfxDrawImage(image, 10, 10, 1);  // no such frame
    GfxDrawImage(nullptr, 10, 10, 0);
    ASSERT_EQ(headless::Prims().size(), 2u);
    const Prim& plain = headless::Prims()[0];
    EXPECT_EQ(plain.kind, PrimKind::Image);
    EXPECT_EQ(plain.image, image.get());
    ExpectPoints(plain, {9, 10, 13, 10, 13, 12, 9, 12});
    ExpectPoints(headless::Prims()[1], {7, 9, 15, 9, 15, 13, 7, 13});
}

TEST_F(Gfx, TexVertsArePassedThroughInScreenSpace) {
    Image image = GfxCreateImage(Solid(2, 2, 1, 1, 1), 0);
    const GfxTexVertex v[] = {{1, 2, 0, 0}, {3, 4, 1, 0}, {5, 6, 1, 1}};
    GfxSetOrigin(50, 50);  // already applied by the caller
    GfxDrawTexVerts(image, 0, v, 3, 0);
    const Prim& p = Only();
    EXPECT_EQ(p.kind, PrimKind::TexVerts);
    EXPECT_EQ(p.fan, 0);
    ExpectPoints(p, {1, 2, 0, 0, 3, 4, 1, 0, 5, 6, 1, 1});
}

TEST_F(Gfx, CreateImageMasksAndPadsTexturesToPowersOfTwo) {
    Pixmap px = Solid(5, 3, 0, 0, 0);
    px.rgba[4] = 200;  // pixel 1 is not the mask colour
    Image masked = GfxCreateImage(px, IMAGE_DEFAULT);
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->flags, IMAGE_MASKED | IMAGE_FILTERED);
    EXPECT_EQ(masked->texWidth, 8);
    EXPECT_EQ(masked->texHeight, 4);
    EXPECT_EQ(masked->frames[0].rgba[3], 0);
    EXPECT_EQ(masked->frames[0].rgba[7], 255);
    GfxSetMaskColor(200, 0, 0);
    Image other = GfxCreateImage(px, IMAGE_MASKED);
    EXPECT_EQ(other->frames[0].rgba[3], 255);
    EXPECT_EQ(other->frames[0].rgba[7], 0);
    Image plain = GfxCreateImage(px, 0);
    EXPECT_EQ(plain->frames[0].rgba[3], 255);
    EXPECT_FALSE(GfxCreateImage(Pixmap(), 0));
}

TEST_F(Gfx, TexturesAreMadeOnFirstDrawAndDroppedOnClose) {
    GfxClose();
    Image image = GfxCreateImage(Solid(3, 3, 5, 5, 5), 0);
    GfxDrawImage(image, 0, 0, 0);  // nothing open: pixels only
    EXPECT_EQ(image->textures[0], 0u);
    ASSERT_TRUE(GfxOpen(320, 240, 0, 60));
    GfxDrawImage(image, 0, 0, 0);
    EXPECT_NE(image->textures[0], 0u);
    GfxClose();
    EXPECT_EQ(image->textures[0], 0u);
}

TEST_F(Gfx, LoadImageFailsQuietlyOnMissingOrCorruptFiles) {
    EXPECT_FALSE(GfxLoadImage(TempPath("missing.png"), -1));
    const std::string good = TempPath("good.png");
    ASSERT_TRUE(PngSave(Solid(6, 6, 1, 2, 3), good, 6));
    std::vector<uint8_t> bytes;
    {
        auto in = StreamOpenRead(good);
        uint8_t buf[256];
        size_t n;
        while ((n = in->Read(buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        StreamClose(in);
    }
    struct Broken {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> flipped = bytes;
    flipped[bytes.size() / 2] ^= 0xFF;
    const Broken cases[] = {
        {"empty", {}},
        {"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
        {"truncated", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)},
        {"damaged data", flipped},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TempPath("broken.png");
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        if (!c.bytes.empty()) std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        std::fclose(f);
        EXPECT_FALSE(GfxLoadImage(path, -1));
        EXPECT_FALSE(GfxLoadAnimImage(path, 2, 2, 0, 1, 0));
        EXPECT_FALSE(GfxLoadImage(std::make_shared<MemoryStream>(c.bytes), 0));
        std::remove(path.c_str());
    }
    Image image = GfxLoadImage(good, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(GfxImageWidth(image), 6);
    EXPECT_EQ(image->frames[0].rgba[2], 3);
    std::remove(good.c_str());
}

TEST_F(Gfx, LoadImageFromAStreamReadsExactlyOnePng) {
    auto mem = std::make_shared<MemoryStream>();
    ASSERT_TRUE(PngSave(Solid(3, 2, 1, 1, 1), StreamSource(mem), 6));
    ASSERT_TRUE(PngSave(Solid(5, 4, 2, 2, 2), StreamSource(mem), 6));
    mem->Seek(0);
    Image first = GfxLoadImage(StreamSource(mem), 0);
    Image second = GfxLoadImage(StreamSource(mem), 0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->width * 10 + first->height, 32);
    EXPECT_EQ(second->width * 10 + second->height, 54);
}

TEST_F(Gfx, AnimImageCutsCellsAcrossThenDown) {
    // 3 x 2 cells of 2 x 2 pixels; cell k has red = 10 * k.
    Pixmap sheet;
    sheet.width = 6;
    sheet.height = 4;
    sheet.rgba.resize(6 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            uint8_t* p = &sheet.rgba[(y * 6 + x) * 4];
            p[0] = static_cast<uint8_t>(10 * (y / 2 * 3 + x / 2));
            p[3] = 255;
        }
    const std::string path = TempPath("sheet.png");
    ASSERT_TRUE(PngSave(sheet, path, 6));
    Image strip = GfxLoadAnimImage(path, 2, 2, 2, 3, 6);
    ASSERT_TRUE(strip);
    ASSERT_EQ(GfxImageFrames(strip), 3);
    EXPECT_EQ(strip->width * 10 + strip->height, 22);
    EXPECT_EQ(strip->textures.size(), 3u);
    for (int f = 0; f < 3; ++f) {
        for (size_t i = 0; i < strip->frames[f].rgba.size(); i += 4)
            EXPECT_EQ(strip->frames[f].rgba[i], 10 * (2 + f)) << "frame " << f;
    }
    EXPECT_FALSE(GfxLoadAnimImage(path, 2, 2, 4, 3, 0));  // past the last cell
    EXPECT_FALSE(GfxLoadAnimImage(path, 7, 2, 0, 1, 0));  // cell wider than the sheet
    EXPECT_FALSE(GfxLoadAnimImage(path, 2, 2, 0, 0, 0));
    std::remove(path.c_str());
}

// ---------------------------------------------------------------- input, clock, frame

TEST_F(Gfx, KeyHitsCountPressesOnceEachAndClearWhenAsked) {
    InputFeedKey(KEY_SPACE, true);
    InputFeedKey(KEY_SPACE, true);  // auto-repeat
    InputFeedKey(KEY_SPACE, false);
    InputFeedKey(KEY_SPACE, true);
    EXPECT_EQ(InputKeyDown(KEY_SPACE), 1);
    EXPECT_EQ(InputKeyHit(KEY_SPACE), 2);
    EXPECT_EQ(InputKeyHit(KEY_SPACE), 0);
    EXPECT_EQ(InputKeyDown(KEY_SPACE), 1);
    InputFeedMouseButton(MOUSE_LEFT, true);
    InputFeedMouseButton(MOUSE_LEFT, false);
    InputFeedMouseMove(12, 34);
    EXPECT_EQ(InputMouseHit(MOUSE_LEFT), 1);
    EXPECT_EQ(InputMouseHit(MOUSE_LEFT), 0);
    EXPECT_EQ(InputMouseX() * 100 + InputMouseY(), 1234);
    for (int bad : {-1, int(INPUT_KEYS)}) {
        InputFeedKey(bad, true);
        EXPECT_EQ(InputKeyHit(bad), 0);
        EXPECT_EQ(InputKeyDown(bad), 0);
    }
}

TEST_F(Gfx, OpenAndCloseForgetPendingHits) {
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step == 0 ? "close" : "open");
        InputFeedKey(KEY_ENTER, true);
        InputFeedKey(KEY_ENTER, false);
        InputFeedMouseButton(MOUSE_RIGHT, true);
        if (step == 0)
            GfxClose();
        else
            ASSERT_TRUE(GfxOpen(400, 300, 0, 60));
        EXPECT_EQ(InputKeyHit(KEY_ENTER), 0);
        EXPECT_EQ(InputMouseHit(MOUSE_RIGHT), 0);
        EXPECT_EQ(InputMouseDown(MOUSE_RIGHT), 1);  // held, only the hit is forgotten
        InputFeedMouseButton(MOUSE_RIGHT, false);
    }
    EXPECT_EQ(GfxWidth() * 1000 + GfxHeight(), 400300);
}

TEST_F(Gfx, WheelStepsAndTypedTextAreTakenOnceAndForgottenOnOpen) {
    InputFeedWheel(2);
    InputFeedWheel(-5);
    InputFeedText("ab");
    InputFeedText("\xc3\xa9");  // one character of two bytes
    EXPECT_EQ(InputMouseWheel(), -3);
    EXPECT_EQ(InputMouseWheel(), 0);
    EXPECT_EQ(InputText(), "ab\xc3\xa9");
    EXPECT_EQ(InputText(), "");
    // Text nobody reads stops growing at a bound.
    for (int k = 0; k < 10000; ++k) InputFeedText("x");
    EXPECT_LE(InputText().size(), 4096u);
    InputFeedWheel(1);
    InputFeedText("z");
    ASSERT_TRUE(GfxOpen(400, 300, 0, 60));
    EXPECT_EQ(InputMouseWheel(), 0);
    EXPECT_EQ(InputText(), "");
}

TEST_F(Gfx, ExternalInputIgnoresFeedsAndReplaysSavedState) {
    InputFeedKey(KEY_LEFT, true);
    InputFeedKey(KEY_UP, true);
    InputState saved = InputSave();
    InputLoad(InputState());
    InputSetExternal(true);
    InputFeedKey(KEY_RIGHT, true);
    InputFeedMouseMove(5, 5);
    EXPECT_EQ(InputKeyDown(KEY_RIGHT), 0);
    EXPECT_EQ(InputMouseX(), 0);
    InputLoad(saved);
    EXPECT_EQ(InputKeyDown(KEY_LEFT), 1);
    EXPECT_EQ(InputKeyHit(KEY_UP), 1);
    InputSetExternal(false);
}

TEST_F(Gfx, ClockFollowsTheBackendUnlessOverriddenAndFlipsAreCounted) {
    headless::SetClock(1234);
    EXPECT_EQ(ClockMillis(), 1234);
    ClockSetOverride(99);
    headless::SetClock(5000);
    EXPECT_EQ(ClockMillis(), 99);
    ClockClearOverride();
    EXPECT_EQ(ClockMillis(), 5000);
    const int flips = headless::Flips();
    GfxFlip(-1);  // pacing never waits on the headless clock
    GfxFlip(0);
    EXPECT_EQ(headless::Flips(), flips + 2);
}

// The record keeps the frames asked for, the one being drawn included: three frames
// of a line each are presented, then a fourth line is drawn.
TEST_F(Gfx, RecordKeepsTheFramesAskedFor) {
    using K = PrimKind;
    const struct {
        int frames;
        std::vector<K> kept;
    } cases[] = {
        {-1, {K::Line, K::Flip, K::Line, K::Flip, K::Line, K::Flip, K::Line}},
        {3, {K::Line, K::Flip, K::Line, K::Flip, K::Line}},
        {2, {K::Line, K::Flip, K::Line}},
        {1, {K::Line}},
        {0, {}},
    };
    for (const auto& c : cases) {
        headless::ClearPrims();
        GfxSetRecordFrames(c.frames);
        const int flips = headless::Flips();
        for (int f = 0; f < 3; ++f) {
            GfxDrawLine(0, 0, float(f), 1);
            GfxFlip(0);
        }
        GfxDrawLine(0, 0, 3, 1);
        std::vector<K> kinds;
        for (const Prim& p : headless::Prims()) kinds.push_back(p.kind);
        EXPECT_EQ(kinds, c.kept) << c.frames << " frames";
        if (!kinds.empty()) {
            EXPECT_EQ(headless::Prims().back().pts[2], 3) << c.frames;
        }
        EXPECT_EQ(headless::Flips(), flips + 3) << "flips are counted either way";
    }
    GfxSetRecordFrames(-1);
}

// A program that never hands the host its window backend (this one links none) has
// no window: the default start opens nothing, as on a machine without a display, and
// records nothing. Run in a fresh process, before any start.
TEST(HostStartWithoutWindow, OpensNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HostStart();
            GfxDrawLine(0, 0, 1, 1);
            const bool ok = HostBackend() == HOST_BACKEND_SDL_GL && !GfxOpen(64, 48, 0, 60) &&
                            headless::Prims().empty();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sm
