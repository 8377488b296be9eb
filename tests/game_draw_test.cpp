// The game's drawing routines on the headless backend.
#include <cmath>

#include "draw.h"
#include "game_fixture.h"

using sm::headless::PrimKind;

// The smallest power of two not below n, with anything up to 1 giving 1: 63 gives 64, 65 gives
// 128, 1000 gives 1024.
TEST(GameDraw, NextPow2) {
    const int cases[][2] = {{-5, 1},  {0, 1},   {1, 1},    {2, 2},      {3, 4},
                            {63, 64}, {64, 64}, {65, 128}, {1000, 1024}};
    for (const auto& c : cases) EXPECT_EQ(orb::NextPow2(c[0]), c[1]) << "n=" << c[0];
}

// Only the direction from the centre (100, 200) counts: u = 0.5 + 0.5 cos and v = 0.5 + 0.5 sin,
// so distance 24 and distance 3 both reach the edge, and (5, 5) gives 0.5 + 0.5 / sqrt(2), about
// 0.854, for both.
TEST(GameDraw, RadialTexCoordMapsDirectionOntoInscribedCircle) {
    struct Case {
        float dx, dy, u, v;
    } cases[] = {
        {24, 0, 1, 0.5f},
        {0, -10, 0.5f, 0},
        {-3, 0, 0, 0.5f},
        {0, 7, 0.5f, 1},
        {5, 5, 0.5f + 0.5f / std::sqrt(2.0f), 0.5f + 0.5f / std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        float u, v;
        orb::RadialTexCoord(100 + c.dx, 200 + c.dy, 100, 200, u, v);
        EXPECT_NEAR(u, c.u, 1e-6) << c.dx << "," << c.dy;
        EXPECT_NEAR(v, c.v, 1e-6) << c.dx << "," << c.dy;
    }
}

// The world fixture alone, for tests that read the recorded primitives.
class GameDrawPrims : public GameWorld {};

// The fan's vertices are placed as the host places a primitive's points (handle,
// then rotation and scale, then origin), and its texture coordinates are scaled to
// the image inside its power-of-two texture.
TEST_F(GameDrawPrims, TexturedPolyTransformsVerticesAndScalesTexCoords) {
    // A 100 x 50 image sits in a 128 x 64 texture, so both u and v are scaled by 0.78125.
    sm::Pixmap pix;
    pix.width = 100, pix.height = 50;
    pix.rgba.assign(100 * 50 * 4, 255);
    sm::Image img = sm::GfxCreateImage(pix, 0);
    ASSERT_TRUE(img);

    // Four corners of a 20 x 20 square, each as x, y, u, v.
    const std::vector<float> verts = {10, 20, 0.5f, 0.5f, 30, 20, 1, 0.5f,
                                      30, 40, 1,    1,    10, 40, 0, 1};
    // Rotation in degrees, x and y scale, handle, and origin, set before each draw.
    struct State {
        float rot, sx, sy, hx, hy, ox, oy;
    } states[] = {
        {0, 1, 1, 0, 0, 0, 0},
        {30, 2, 0.5f, 5, -3, -100, 40},
        {-90, 1, 1, 0, 0, 7, 9},
    };
    for (const State& s : states) {
        sm::GfxSetRotation(s.rot);
        sm::GfxSetScale(s.sx, s.sy);
        sm::GfxSetHandle(s.hx, s.hy);
        sm::GfxSetOrigin(s.ox, s.oy);
        sm::headless::ClearPrims();
        orb::DrawTexturedPoly(verts, img, 0, 1);
        auto prims = PrimsOf(PrimKind::TexVerts);
        ASSERT_EQ(prims.size(), 1u);
        const auto& p = prims[0];
        EXPECT_EQ(p.fan, 1);
        EXPECT_EQ(p.image, img.get());
        ASSERT_EQ(p.pts.size(), verts.size());
        // For the -90 degree state, c = 0 and sn = -1, so vertex (10, 20) becomes x = 20 + 7 = 27
        // and y = -10 + 9 = -1.
        double c = std::cos(s.rot * M_PI / 180), sn = std::sin(s.rot * M_PI / 180);
        for (size_t k = 0; k < 4; ++k) {
            double u = verts[4 * k] - s.hx, v = verts[4 * k + 1] - s.hy;
            double x = u * c * s.sx - v * sn * s.sy + s.ox;
            double y = u * sn * s.sx + v * c * s.sy + s.oy;
            EXPECT_NEAR(p.pts[4 * k], x, 1e-3) << "rot " << s.rot << " vertex " << k;
            EXPECT_NEAR(p.pts[4 * k + 1], y, 1e-3) << "rot " << s.rot << " vertex " << k;
            EXPECT_FLOAT_EQ(p.pts[4 * k + 2], verts[4 * k + 2] * (100.0 / 128));
            EXPECT_FLOAT_EQ(p.pts[4 * k + 3], verts[4 * k + 3] * (50.0 / 64));
        }
        // The very points the host gives a polygon of the same corners.
        const std::vector<float> corners = {10, 20, 30, 20, 30, 40, 10, 40};
        // EXPECT_EQ rather than NEAR: the fan's points must match the host's own polygon transform
        // bit for bit.
        sm::GfxDrawPoly(corners);
        auto polys = PrimsOf(PrimKind::Poly);
        ASSERT_EQ(polys.size(), 1u);
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(p.pts[4 * k], polys[0].pts[2 * k]) << "rot " << s.rot << " vertex " << k;
            EXPECT_EQ(p.pts[4 * k + 1], polys[0].pts[2 * k + 1])
                << "rot " << s.rot << " vertex " << k;
        }
    }
    // A square power-of-two image keeps its coordinates; strip mode is passed on.
    sm::GfxResetState();
    // 64 x 64 is already a power of two, so the scale is 1 and the coordinates pass through
    // unchanged.
    pix.width = pix.height = 64;
    pix.rgba.assign(64 * 64 * 4, 255);
    sm::Image square = sm::GfxCreateImage(pix, 0);
    sm::headless::ClearPrims();
    orb::DrawTexturedPoly(verts, square, 0, 0);
    auto prims = PrimsOf(PrimKind::TexVerts);
    ASSERT_EQ(prims.size(), 1u);
    EXPECT_EQ(prims[0].fan, 0);
    for (size_t i = 0; i < verts.size(); ++i) EXPECT_FLOAT_EQ(prims[0].pts[i], verts[i]);
}

// Origin (100, 50) plus the offset (7, 3) gives (107, 53), and the lines are drawn half a pixel
// back at (106.5, 52.5).
TEST_F(GameDrawPrims, OutlineDrawsClosingLineFirstHalfAPixelUpLeft) {
    const std::vector<float> pts = {0, 0, 10, 0, 10, 20, 0, 20, 5, 30};
    sm::GfxSetOrigin(100, 50);
    orb::DrawPolygon(pts, 0, 7, 3);
    auto lines = PrimsOf(PrimKind::Line);
    ASSERT_EQ(lines.size(), 5u);
    // Pairs of point indices for each line in drawing order: last to first, then around.
    const int order[5][2] = {{4, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}};
    for (int i = 0; i < 5; ++i) {
        int a = order[i][0], b = order[i][1];
        EXPECT_FLOAT_EQ(lines[i].pts[0], pts[2 * a] + 106.5f) << "line " << i;
        EXPECT_FLOAT_EQ(lines[i].pts[1], pts[2 * a + 1] + 52.5f) << "line " << i;
        EXPECT_FLOAT_EQ(lines[i].pts[2], pts[2 * b] + 106.5f) << "line " << i;
        EXPECT_FLOAT_EQ(lines[i].pts[3], pts[2 * b + 1] + 52.5f) << "line " << i;
    }

    // The fill is placed without the half-pixel shift, and the handle applies.
    sm::headless::ClearPrims();
    // The fill lands at the offset origin minus the handle: x + 107 - 5.
    sm::GfxSetHandle(5, 5);
    orb::DrawPolygon(pts, 1, 7, 3);
    auto polys = PrimsOf(PrimKind::Poly);
    ASSERT_EQ(polys.size(), 1u);
    ASSERT_EQ(polys[0].pts.size(), pts.size());
    for (size_t i = 0; i < pts.size(); i += 2) {
        EXPECT_FLOAT_EQ(polys[0].pts[i], pts[i] - 5 + 107);
        EXPECT_FLOAT_EQ(polys[0].pts[i + 1], pts[i + 1] - 5 + 53);
    }
}
