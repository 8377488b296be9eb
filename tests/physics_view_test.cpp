// The view transform and world-space drawing, checked on the headless backend's
// recorded primitives.
#include <cmath>
#include <functional>

#include "backend/headless/headless.h"
#include "physics_fixture.h"

namespace sm::testing {
namespace {

class View : public DrawTest {
protected:
    static const headless::Prim& Last() { return headless::Prims().back(); }
};

TEST_F(View, TransformCases) {
    EXPECT_EQ(TPhysics::ScreenX(10, 20), 10) << "identity until a setter runs";
    EXPECT_EQ(TPhysics::ScreenY(10, 20), 20);
    EXPECT_EQ(currentWorld->centerX, 400);
    EXPECT_EQ(currentWorld->centerY, 300);

    struct Case {
        float cx, cy, zoom, rot;
        float wx, wy, sx, sy;
    } cases[] = {
        {100, 50, 1, 0, 100, 50, 400, 300},  {100, 50, 1, 0, 0, 0, 300, 250},
        {100, 50, 2, 0, 110, 50, 420, 300},  {100, 50, 2, 0, 0, 0, 200, 200},
        {0, 0, 1, 90, 10, 0, 400, 310},      {0, 0, 1, 90, 0, 10, 390, 300},
        {0, 0, 0.5f, 180, 10, 20, 395, 290},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "centre " << c.cx << "," << c.cy << " zoom " << c.zoom << " rot " << c.rot);
        TPhysics::SetDrawCoords(c.cx, c.cy);
        TPhysics::SetDrawZoom(c.zoom);
        TPhysics::SetDrawRotation(c.rot);
        EXPECT_NEAR(TPhysics::ScreenX(c.wx, c.wy), c.sx, 1e-4);
        EXPECT_NEAR(TPhysics::ScreenY(c.wx, c.wy), c.sy, 1e-4);
    }
}

TEST_F(View, ScreenAndWorldRoundTripForAnyZoomAndRotation) {
    for (float zoom : {0.1f, 0.5f, 1.0f, 2.5f, 8.0f, -1.5f}) {
        for (float rot = -360; rot <= 360; rot += 22.5f) {
            TPhysics::SetDrawCoords(123.5f, -40);
            TPhysics::SetDrawZoom(zoom);
            TPhysics::SetDrawRotation(rot);
            for (float x : {-500.0f, 0.0f, 37.25f, 1900.0f}) {
                for (float y : {-80.0f, 0.0f, 613.0f}) {
                    const float sx = TPhysics::ScreenX(x, y), sy = TPhysics::ScreenY(x, y);
                    const float tol = 1e-3f * (1 + std::fabs(x) + std::fabs(y)) / std::fabs(zoom);
                    ASSERT_NEAR(TPhysics::SimX(sx, sy), x, tol) << zoom << " " << rot;
                    ASSERT_NEAR(TPhysics::SimY(sx, sy), y, tol) << zoom << " " << rot;
                }
            }
        }
    }
}

TEST_F(View, MouseIsConvertedWithoutTheHostOrigin) {
    TPhysics::SetDrawCoords(100, 100);
    TPhysics::SetDrawZoom(2);
    GfxSetOrigin(50, 60);
    InputFeedMouseMove(420, 320);
    EXPECT_FLOAT_EQ(TPhysics::MouseX(), 110);
    EXPECT_FLOAT_EQ(TPhysics::MouseY(), 110);
}

TEST_F(View, EveryDrawRestoresTheHostState) {
    TPhysics::SetDrawCoords(300, 200);
    TPhysics::SetDrawZoom(1.5f);
    TPhysics::SetDrawRotation(30);
    Image img = GfxCreateImage(Pixmap{2, 2, std::vector<uint8_t>(16, 255)}, 0);
    ASSERT_NE(img, nullptr);
    TMassPtr a = TMass::Create(10, 20, 1, 4, 0, 0), b = TMass::Create(50, 60, 1, 4, 0, 0);
    TConstraintPtr c = TConstraint::Create(a, b, 0, 1);
    struct {
        const char* name;
        std::function<void()> draw;
    } ops[] = {
        {"image", [&] { TPhysics::DrawImage(img, 5, 5, 0); }},
        {"poly",
         [] {
             TPhysics::DrawPoly({0, 0, 10, 0, 0, 10}, 5, 5);
         }},
        {"line", [] { TPhysics::DrawLine(0, 0, 10, 10); }},
        {"oval", [] { TPhysics::DrawOval(0, 0, 10, 10); }},
        {"rect", [] { TPhysics::DrawRect(0, 0, 10, 10); }},
        {"mass", [&] { a->Draw(); }},
        {"constraint", [&] { c->Draw(); }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.name);
        GfxSetRotation(12);
        GfxSetScale(3, 2);
        GfxSetOrigin(7, 9);
        const size_t before = headless::Prims().size();
        op.draw();
        EXPECT_EQ(headless::Prims().size(), before + 1);
        float sx, sy, ox, oy;
        GfxGetScale(sx, sy);
        GfxGetOrigin(ox, oy);
        EXPECT_EQ(GfxGetRotation(), 12);
        EXPECT_EQ(sx, 3);
        EXPECT_EQ(sy, 2);
        EXPECT_EQ(ox, 7);
        EXPECT_EQ(oy, 9);
    }
}

TEST_F(View, PolyUsesTheZoomWhileImagesMultiplyTheCallerScale) {
    TPhysics::SetDrawCoords(400, 300);
    TPhysics::SetDrawZoom(2);
    GfxSetScale(3, 3);
    TPhysics::DrawPoly({0, 0, 10, 0, 0, 10}, 410, 300);
    const std::vector<float> poly = Last().pts;
    ASSERT_EQ(poly.size(), 6u);
    const float want[] = {420, 300, 440, 300, 420, 320};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(poly[k], want[k]) << k;

    Image img = GfxCreateImage(Pixmap{4, 4, std::vector<uint8_t>(64, 255)}, 0);
    TPhysics::DrawImage(img, 410, 300, 0);
    const std::vector<float>& box = Last().pts;
    ASSERT_EQ(box.size(), 8u);
    EXPECT_FLOAT_EQ(box[0], 420);
    EXPECT_FLOAT_EQ(box[2] - box[0], 4 * 3 * 2) << "caller's scale times the zoom";
}

TEST_F(View, ShapesTurnWithTheViewAroundTheirCorner) {
    TPhysics::SetDrawCoords(0, 0);
    TPhysics::SetDrawRotation(90);
    TPhysics::DrawRect(10, 0, 4, 2);
    const std::vector<float>& r = Last().pts;
    ASSERT_EQ(r.size(), 8u);
    // Corner at world (10, 0) -> screen (400, 310); the width runs down the screen.
    EXPECT_NEAR(r[0], 400, 1e-4);
    EXPECT_NEAR(r[1], 310, 1e-4);
    EXPECT_NEAR(r[2], 400, 1e-4);
    EXPECT_NEAR(r[3], 314, 1e-4);

    TMassPtr m = TMass::Create(10, 0, 1, 3, 0, 0);
    GfxSetRotation(45);
    m->Draw();
    EXPECT_FLOAT_EQ(Last().rotation, 90) << "a mass ignores the caller's rotation";
    EXPECT_NEAR(Last().pts[0], 403, 1e-4) << "box corner at world (7, -3)";
    EXPECT_NEAR(Last().pts[1], 307, 1e-4);

    TConstraintPtr c = TConstraint::Create(m, TMass::Create(0, 10, 1, 1, 0, 0), 0, 1);
    GfxSetRotation(0);
    c->Draw();
    const std::vector<float>& l = Last().pts;
    ASSERT_EQ(l.size(), 4u);
    EXPECT_NEAR(l[0], 400, 1e-4);
    EXPECT_NEAR(l[1], 310, 1e-4);
    EXPECT_NEAR(l[2], 390, 1e-4);
    EXPECT_NEAR(l[3], 300, 1e-4);
}

}  // namespace
}  // namespace sm::testing
