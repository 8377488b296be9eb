// Rigs and drawing whole bodies, checked on the headless backend's recorded
// primitives.
#include <cmath>

#include "backend/headless/headless.h"
#include "physics_fixture.h"

namespace sm::testing {
namespace {

class Rig : public DrawTest {
protected:
    static Image Square(int side) {
        return GfxCreateImage(Pixmap{side, side, std::vector<uint8_t>(side * side * 4, 255)}, 0);
    }
    static std::vector<headless::Prim> Images() {
        std::vector<headless::Prim> out;
        for (const auto& p : headless::Prims()) {
            if (p.kind == headless::PrimKind::Image) out.push_back(p);
        }
        return out;
    }
};

TEST_F(Rig, CreateSettersAndClamping) {
    TMassPtr m = TMass::Create(0, 0, 1, 1, 0, 0);
    TRigPtr r = TRig::Create(Square(2), m, nullptr, 15);
    EXPECT_EQ(r->GetName(), "Rig");
    EXPECT_EQ(r->GetMass(), m);
    EXPECT_EQ(r->GetConstraint(), nullptr);
    EXPECT_EQ(r->GetAngle(), 15);
    EXPECT_EQ(r->GetBlend(), BLEND_MASK);
    EXPECT_EQ(r->GetAlpha(), 1);
    EXPECT_EQ(r->GetIndex(), -1);
    EXPECT_EQ(r->GetAdvBody(), nullptr);

    r->SetColor(300, -5, 128);
    EXPECT_EQ(r->red, 1.0f);
    EXPECT_EQ(r->green, 0.0f);
    EXPECT_EQ(r->blue, static_cast<float>(128 / 255.0));
    int red, green, blue;
    r->GetColor(red, green, blue);
    EXPECT_EQ(red, 255);
    EXPECT_EQ(green, 0);
    EXPECT_EQ(blue, 128);
    for (int v = 0; v <= 255; ++v) {  // whole numbers survive the factor (body copies rely on it)
        r->SetColor(v, v, v);
        r->GetColor(red, green, blue);
        ASSERT_EQ(red, v);
    }
    struct {
        float in, stored;
    } alphas[] = {{1.5f, 1}, {-1, 0}, {0.25f, 0.25f}};
    for (const auto& a : alphas) {
        r->SetAlpha(a.in);
        EXPECT_EQ(r->GetAlpha(), a.stored) << a.in;
    }
    r->SetScale(-2, 40);
    r->SetBlend(99);
    float sx, sy;
    r->GetScale(sx, sy);
    EXPECT_EQ(sx, -2) << "stored unchanged";
    EXPECT_EQ(sy, 40);
    EXPECT_EQ(r->GetBlend(), 99);
}

TEST_F(Rig, DrawTintsTurnsScalesAndRestoresTheState) {
    TMassPtr a = TMass::Create(100, 100, 1, 1, 0, 0);
    TMassPtr b = TMass::Create(110, 110, 1, 1, 0, 0);
    TConstraintPtr c = TConstraint::Create(a, b, 0, 1);
    TRigPtr r = TRig::Create(Square(10), a, c, 15);
    r->SetColor(255, 128, 0);
    r->SetAlpha(0.5f);
    r->SetScale(2, 2);
    r->SetBlend(BLEND_LIGHT);

    GfxSetColor(200, 200, 200);
    GfxSetAlpha(0.8f);
    GfxSetScale(3, 3);
    GfxSetRotation(7);
    GfxSetBlend(BLEND_ALPHA);
    r->Draw();
    auto drawn = Images();
    ASSERT_EQ(drawn.size(), 1u);
    const headless::Prim& p = drawn[0];
    EXPECT_EQ(p.r, 200);
    EXPECT_EQ(p.g, 100);
    EXPECT_EQ(p.b, 0);
    EXPECT_FLOAT_EQ(p.alpha, 0.4f);
    EXPECT_EQ(p.blend, BLEND_LIGHT);
    EXPECT_FLOAT_EQ(p.rotation, 60) << "constraint's 45 plus the rig's 15";
    const float side = std::hypot(p.pts[2] - p.pts[0], p.pts[3] - p.pts[1]);
    EXPECT_NEAR(side, 20, 1e-3) << "the rig's scale replaces the current one";

    int red, green, blue;
    GfxGetColor(red, green, blue);
    float sx, sy;
    GfxGetScale(sx, sy);
    EXPECT_EQ(red, 200);
    EXPECT_EQ(blue, 200);
    EXPECT_EQ(GfxGetAlpha(), 0.8f);
    EXPECT_EQ(sx, 3);
    EXPECT_EQ(sy, 3);
    EXPECT_EQ(GfxGetRotation(), 7);
    EXPECT_EQ(GfxGetBlend(), BLEND_ALPHA);

    // Without a constraint only the rig's own angle; the view's zoom multiplies.
    headless::ClearPrims();
    r->SetConstraint(nullptr);
    TPhysics::SetDrawZoom(2);
    r->Draw();
    drawn = Images();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].rotation, 15);
    EXPECT_NEAR(std::hypot(drawn[0].pts[2] - drawn[0].pts[0], drawn[0].pts[3] - drawn[0].pts[1]),
                40, 1e-3);

    // Nothing without an image or a mass.
    headless::ClearPrims();
    TRig::Create(nullptr, a, nullptr, 0)->Draw();
    TRig::Create(Square(4), nullptr, nullptr, 0)->Draw();
    EXPECT_TRUE(headless::Prims().empty());
}

TEST_F(Rig, BodyDrawDrawsTheRigsOnlyInSlotOrder) {
    TAdvBodyPtr body = TAdvBody::Create();
    body->MassAdd(10, 10, 1, 3, 0, 1);
    body->MassAdd(50, 10, 1, 3, 0, 1);
    body->ConAdd(0, 1, -1, 1);
    body->Draw();
    EXPECT_TRUE(headless::Prims().empty()) << "masses and constraints are not drawn";

    body->ImageAdd(Square(4));
    body->ImageAdd(Square(6));
    body->RigAdd(1, 1, -1, 0);
    body->RigAdd(0, 0, 0, 0);
    body->RigAdd(0, 0, -1, 0);
    body->RigRemove(2);
    body->Draw();
    const auto drawn = Images();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].image, body->ImageGet(1).get());
    EXPECT_EQ(drawn[1].image, body->ImageGet(0).get());

    headless::ClearPrims();
    body->MassDrawAll();
    body->ConDrawAll();
    EXPECT_EQ(headless::Prims().size(), 3u);
}

}  // namespace
}  // namespace sm::testing
