// Masses against zones: the nearest outline point, the style rules, the default
// response with friction, the event after the response, and the tree gate.
#include <cmath>
#include <optional>
#include <tuple>

#include "zone_fixture.h"

namespace sm::zonetest {
namespace {

const std::vector<float> kSquare = {0, 0, 100, 0, 100, 100, 0, 100};

struct Contact {
    float nx, ny, depth;
};

class ZoneCollideTest : public ZoneTest {
protected:
    /// Collides a resting mass of radius 5 at (x, y) with z; what the response was
    /// handed, or nothing when it was not called.
    std::optional<Contact> Probe(const TZonePtr& z, float x, float y) {
        std::optional<Contact> got;
        z->OverrideCollision([&](TZone&, TMass&, float nx, float ny, float depth) {
            got = Contact{nx, ny, depth};
            return 0;
        });
        TMassPtr m = TMass::Create(x, y, 1, 5, 0, 2);
        z->Collide(*m);
        z->OverrideCollision(nullptr);
        return got;
    }
};

TEST_F(ZoneCollideTest, ContactsByStyle) {
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* what;
        std::vector<float> poly;
        int style;
        float x, y;
        std::optional<Contact> want;
    } cases[] = {
        {"line, above", {0, 0, 100, 0}, TZone::LINE, 50, -3, Contact{0, -1, 2}},
        {"line, below", {0, 0, 100, 0}, TZone::LINE, 50, 4, Contact{0, 1, 1}},
        {"line, beyond the end", {0, 0, 100, 0}, TZone::LINE, 103, 0, Contact{1, 0, 2}},
        {"line, off the corner",
         {0, 0, 100, 0},
         TZone::LINE,
         102,
         -2,
         Contact{s, -s, 5 - 2 * std::sqrt(2.0f)}},
        {"line, out of reach", {0, 0, 100, 0}, TZone::LINE, 50, -6, std::nullopt},
        {"line stays open", {0, 0, 100, 0, 100, 100}, TZone::LINE, 50, 47, std::nullopt},
        {"fill, inside", kSquare, TZone::FILL, 50, 10, Contact{0, -1, 15}},
        {"fill, outside", kSquare, TZone::FILL, 50, -3, Contact{0, -1, 2}},
        {"fill, far inside still found", kSquare, TZone::FILL, 40, 50, Contact{-1, 0, 45}},
        {"loop is hollow", kSquare, TZone::LOOP, 50, 10, std::nullopt},
        {"loop, inside near an edge", kSquare, TZone::LOOP, 50, 3, Contact{0, 1, 2}},
        {"loop closes back to vertex 0", kSquare, TZone::LOOP, 2, 50, Contact{1, 0, 3}},
        {"hole, inside clear", kSquare, TZone::HOLE, 50, 50, std::nullopt},
        {"hole, inside near an edge", kSquare, TZone::HOLE, 50, 3, Contact{0, 1, 2}},
        {"hole, outside", kSquare, TZone::HOLE, 50, -3, Contact{0, 1, 8}},
        {"hole, far outside", kSquare, TZone::HOLE, 300, 50, Contact{-1, 0, 205}},
        {"unknown style", kSquare, 4, 50, 10, std::nullopt},
    };
    // Level 1 lets every nearby mass through to the exact test; level 4 also
    // checks that the tree keeps the cells where contacts happen.
    for (const Case& c : cases) {
        for (int variant = 0; variant < 4; ++variant) {
            const bool reversed = variant & 1;
            const int level = variant & 2 ? 4 : 1;
            SCOPED_TRACE(testing::Message()
                         << c.what << (reversed ? ", reversed" : "") << ", level " << level);
            TZonePtr z = Make(reversed ? Reversed(c.poly) : c.poly, c.style, level);
            std::optional<Contact> got = Probe(z, c.x, c.y);
            ASSERT_EQ(got.has_value(), c.want.has_value());
            if (!got) continue;
            EXPECT_NEAR(got->nx, c.want->nx, 1e-5);
            EXPECT_NEAR(got->ny, c.want->ny, 1e-5);
            EXPECT_NEAR(got->depth, c.want->depth, 1e-4);
        }
    }
}

TEST_F(ZoneCollideTest, ZoneOffsetMovesTheSolidWithoutARebuild) {
    TZonePtr z = Make(kSquare, TZone::FILL, 4);
    z->Position(1000, 500);
    EXPECT_FALSE(Probe(z, 50, 10));
    auto got = Probe(z, 1050, 510);
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->depth, 15, 1e-4);
}

TEST_F(ZoneCollideTest, DefaultResponsePushesOutThenQueuesTheEvent) {
    TZonePtr z = Make(kSquare, TZone::FILL, 4);
    TMassPtr m = TMass::Create(50, 10, 1, 5, 0, 2);
    z->Collide(*m);
    EXPECT_NEAR(m->posX, 50, 1e-5);
    EXPECT_NEAR(m->posY, -5, 1e-5);  // one radius outside the top edge

    TColEventPtr e = TColEvent::Poll();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetID(), TColEvent::MASS_ZONE);
    EXPECT_EQ(e->GetMass1(), m);
    EXPECT_EQ(e->GetZone(), z);
    // The nearest outline point found before the response moved the mass.
    EXPECT_NEAR(e->GetX(), 50, 1e-5);
    EXPECT_NEAR(e->GetY(), 0, 1e-5);
    EXPECT_NEAR(e->GetForce(), 15, 1e-4);
    EXPECT_FALSE(TColEvent::Poll());
}

TEST_F(ZoneCollideTest, AResponseThatDoesNothingStillRaisesTheEvent) {
    TZonePtr z = Make({0, 0, 100, 0}, TZone::LINE, 1);
    z->Position(10, 20);
    int calls = 0;
    z->OverrideCollision([&](TZone& zone, TMass&, float, float, float) {
        EXPECT_EQ(&zone, z.get());
        return ++calls;
    });
    TMassPtr m = TMass::Create(60, 17, 1, 5, 0, 2);
    z->Collide(*m);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m->posY, 17);
    TColEventPtr e = TColEvent::Poll();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetID(), TColEvent::MASS_ZONE);
    EXPECT_NEAR(e->GetX(), 60, 1e-5);
    EXPECT_NEAR(e->GetY(), 20, 1e-5);
    EXPECT_NEAR(e->GetForce(), 2, 1e-5);
}

TEST_F(ZoneCollideTest, CentreOnTheOutline) {
    for (int style : {TZone::LINE, TZone::LOOP}) {
        SCOPED_TRACE(style);
        TZonePtr z = Make(kSquare, style, 4);
        auto got = Probe(z, 50, 0);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->nx, 0);
        EXPECT_EQ(got->ny, 0);
        EXPECT_EQ(got->depth, 5 - 1.0e-4f);
        // At rest, the default response has nothing to push and no slide to stop.
        TMassPtr m = TMass::Create(50, 0, 1, 5, 1, 2);
        z->Collide(*m);
        EXPECT_EQ(m->posX, 50);
        EXPECT_EQ(m->posY, 0);
    }
}

TEST_F(ZoneCollideTest, DefaultResponseFriction) {
    // A mass pushed up by depth off a floor whose normal is (0, -1), moving along
    // it by vx per step: the slide shrinks by up to depth * (sum of frictions) / 2.
    struct Case {
        const char* what;
        float zoneFriction, massFriction, depth, vx;
        float wantVx;
    } cases[] = {
        {"no friction keeps the slide", 0, 0, 1, 3, 3},
        {"frictions summing to 2 take off one unit", 1, 1, 1, 3, 2},
        {"a slow slide sticks", 1, 1, 1, 0.5f, 0},
        {"half friction, deeper push", 0.5f, 0, 2, 3, 2.5f},
        {"sliding backwards", 1, 1, 1, -3, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TZonePtr z = Make({0, 0, 100, 0}, TZone::LINE, 1, c.zoneFriction);
        TMassPtr m = TMass::Create(10, 0, 1, 5, c.massFriction, 2);
        m->oldPosX = 10 - c.vx;
        TZone::ColDefault(*z, *m, 0, -1, c.depth);
        EXPECT_NEAR(m->posY, -c.depth, 1e-5);  // the push itself is kept
        EXPECT_NEAR(m->posX - m->oldPosX, c.wantVx, 1e-5);
        EXPECT_EQ(m->oldPosY, 0);
    }
}

TEST_F(ZoneCollideTest, TheTreeGatesTheExactTest) {
    // A hollow square's tree has no cells inside; made solid without a rebuild,
    // the zone still lets a mass deep inside through until the tree is rebuilt.
    TZonePtr z = Make(kSquare, TZone::LOOP, 5);
    z->SetStyle(TZone::FILL);
    EXPECT_FALSE(Probe(z, 50, 50));
    z->CalcQuadTree(5);
    EXPECT_TRUE(Probe(z, 50, 50));
}

TEST_F(ZoneCollideTest, TheTreeLosesNoContactOfTheRain) {
    // A deep tree only saves work: every drop of the shared rain meets the same zones
    // with the same normal and depth as through the bounding box alone.
    using Hit = std::tuple<size_t, size_t, float, float, float>;  // zone, drop, nx, ny, depth
    for (auto ground : {scenes::ZoneRain::Ground::Course, scenes::ZoneRain::Ground::Terrain}) {
        std::vector<Hit> hits[2];
        for (int deep = 0; deep < 2; ++deep) {
            scenes::ZoneRain rain(ground, deep ? 6 : 1, 2000);
            for (size_t z = 0; z < rain.zones.size(); ++z) {
                size_t d = 0;
                rain.zones[z]->OverrideCollision(
                    [&](TZone&, TMass&, float nx, float ny, float depth) {
                        hits[deep].emplace_back(z, d, nx, ny, depth);
                        return 0;
                    });
                for (d = 0; d < rain.drops.size(); ++d) rain.zones[z]->Collide(*rain.drops[d]);
            }
            TColEvent::Flush();
        }
        SCOPED_TRACE(ground == scenes::ZoneRain::Ground::Course ? "course" : "terrain");
        EXPECT_GT(hits[0].size(), 10u);
        EXPECT_EQ(hits[0], hits[1]);
    }
}

TEST_F(ZoneCollideTest, TheStepSkipsSharedAndZeroGroups) {
    struct Case {
        int zoneGroup, massGroup;
        bool collides;
    } cases[] = {{10, 2, true}, {10, 10, false}, {0, 2, false}, {10, 0, false}, {-3, 2, true}};
    TBody body;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoneGroup << " vs " << c.massGroup);
        TPhysics::Create(2048, 1024, 0, 0, 1);
        TZonePtr z = TZone::Create(Floats(kSquare), TZone::FILL, 0, c.zoneGroup, 1);
        z->Position(500, 500);
        int calls = 0;
        z->OverrideCollision([&](TZone&, TMass&, float, float, float) { return ++calls; });
        TMassPtr m = TMass::Create(550, 510, 1, 5, 0, c.massGroup);
        TConstraint::Create(m, m, 1, 0)->Assign(body);  // a slack link makes it active
        TPhysics::Update();
        EXPECT_EQ(calls > 0, c.collides);
        body.Clear();
        TColEvent::Flush();
    }
}

}  // namespace
}  // namespace sm::zonetest
