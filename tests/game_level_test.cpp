// Level objects against the level clock, and the built-in course.
#include <cmath>
#include <map>

#include "course.h"
#include "game_fixture.h"

using orb::TLevel;

class GameLevel : public GameWorld {
protected:
    static void SetTime(int ms) {
        sm::ClockSetOverride(ms);
        orb::level->Update();
    }
};

// Lifts move their zone vertically and platforms their balls horizontally, by
// range * sin (style 0) or cos (other styles) of gameTime * rate degrees.
TEST_F(GameLevel, LiftsAndPlatformsFollowTheClock) {
    const std::vector<float> box = {0, 0, 100, 0, 100, 50, 0, 50};
    struct Case {
        float rate;
        int style;
        int ms;
        float wave;  // expected sin or cos
    } cases[] = {
        {0.15f, 0, 0, 0},       {0.15f, 0, 600, 1},       {0.15f, 0, 1200, 0},
        {0.15f, 0, 1800, -1},   {-0.15f, 0, 600, -1},     {0.15f, 1, 0, 1},
        {0.15f, 1, 1200, -1},   {-0.15f, 1, 1200, -1},    {-0.15f, 2, 400, 0.5f},
        {0.05f, 0, 3000, 0.5f}, {-0.05f, 0, 3000, -0.5f},
    };
    for (const Case& c : cases) {
        orb::level->objList.clear();
        auto lift = orb::TLift::Create(box, 300, 200, c.rate, 25, c.style);
        auto plat = orb::TPlatform::Create(500, 100, 3, c.rate, 100, c.style);
        SetTime(c.ms);
        EXPECT_EQ(orb::level->gameTime, c.ms);
        SCOPED_TRACE(testing::Message()
                     << "rate " << c.rate << " style " << c.style << " at " << c.ms);
        EXPECT_FLOAT_EQ(lift->zone->GetPositionX(), 300);
        EXPECT_NEAR(lift->zone->GetPositionY(), 200 + 25 * c.wave, 1e-3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(plat->mass[i]->GetX(), 500 + 100 * c.wave + 20 * i, 1e-3);
            EXPECT_FLOAT_EQ(plat->mass[i]->GetY(), 100);
            EXPECT_EQ(plat->mass[i]->oldPosX, plat->mass[i]->posX);  // no velocity
        }
    }
}

TEST_F(GameLevel, NewLiftWaitsAtTheOriginUntilUpdated) {
    auto lift = orb::TLift::Create({0, 0, 100, 0, 100, 50, 0, 50}, 300, 200, 0.15f, 25, 1);
    EXPECT_EQ(lift->zone->GetPositionX(), 0);
    EXPECT_EQ(lift->zone->GetPositionY(), 0);
    EXPECT_EQ(lift->zone->GetColGroup(), orb::GROUP_LIFT);
    EXPECT_EQ(lift->zone->GetStyle(), sm::TZone::FILL);
}

TEST_F(GameLevel, BridgeHangsBetweenFrozenEnds) {
    auto br = orb::TBridge::Create(100, 300, 4);
    EXPECT_EQ(br->body->GetConstraints().size(), 3u);
    EXPECT_TRUE(br->mass.front()->IsFrozen());
    EXPECT_TRUE(br->mass.back()->IsFrozen());
    EXPECT_FALSE(br->mass[1]->IsFrozen());
    EXPECT_NE(br->mass[1]->GetColGroup(), br->mass[2]->GetColGroup());
    for (int i = 0; i < 30; ++i) sm::TPhysics::Update();
    EXPECT_EQ(br->mass.front()->GetX(), 100);
    EXPECT_EQ(br->mass.back()->GetX(), 220);
    EXPECT_GT(br->mass[1]->GetY(), 300);  // sags
}

TEST_F(GameLevel, CourseHasItsObjectsZonesMassesAndConstraints) {
    orb::BuildCourse();
    const auto& objs = orb::level->objList;
    ASSERT_EQ(objs.size(), 23u);
    std::vector<std::string> kinds;
    for (const auto& o : objs) {
        if (dynamic_cast<orb::TLift*>(o.get())) kinds.push_back("lift");
        if (dynamic_cast<orb::TBridge*>(o.get())) kinds.push_back("bridge");
        if (dynamic_cast<orb::TPlatform*>(o.get())) kinds.push_back("platform");
        if (dynamic_cast<orb::TScenery*>(o.get())) kinds.push_back("scenery");
    }
    std::vector<std::string> expected(8, "lift");
    expected.push_back("bridge");
    expected.insert(expected.end(), 2, "platform");
    expected.insert(expected.end(), 12, "scenery");
    EXPECT_EQ(kinds, expected);

    std::map<int, int> groups;
    sm::TZone::ApplyToActive([&](const sm::TZonePtr& z) {
        ++groups[z->GetColGroup()];
        return 0;
    });
    EXPECT_EQ(groups, (std::map<int, int>{{10, 12}, {20, 8}}));
    EXPECT_EQ(sm::TMass::CountActive(), 17);
    EXPECT_EQ(sm::TConstraint::CountActive(), 14);

    orb::blob = orb::TBlob::Create(25, 850);
    EXPECT_EQ(sm::TMass::CountActive(), 17 + 24);
    EXPECT_EQ(sm::TConstraint::CountActive(), 14 + 36);

    // At time 0 the sine lifts rest at posY; the cosine ones (3 and 6) are 25 lower.
    SetTime(0);
    const float restY[8] = {775, 700, 725, 700, 650, 625, 550, 400};
    int i = 0;
    for (const auto& o : objs) {
        if (auto* lift = dynamic_cast<orb::TLift*>(o.get())) {
            EXPECT_FLOAT_EQ(lift->zone->GetPositionY(), restY[i]) << "lift " << i + 1;
            ++i;
        }
    }
}
