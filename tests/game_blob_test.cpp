// The player's blob: construction, controls and reset.
#include <cmath>

#include "game_fixture.h"

using orb::TBlob;

// Each test starts from the fixture's fresh world with a new blob whose centre is at (300, 400),
// stored in orb::blob, where Update and Draw find it.
class GameBlob : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        orb::blob = TBlob::Create(300, 400);
    }
    // A down and an up fed before the next Update, so the key reads as a tap with nothing held
    // afterwards.
    static void Press(int key) {
        sm::InputFeedKey(key, true);
        sm::InputFeedKey(key, false);
    }
    // Constraints 0 to 11 are the spokes and the rest are rim links; each rim target is the spoke
    // target times pi/24, e.g. 48 gives 6.283 and 60 gives 7.854; the world's i must equal the
    // expected iteration count.
    static void ExpectTargets(const TBlob& b, float spoke, float stiffness, int iterations) {
        for (int i = 0; i < 12; ++i) {
            EXPECT_FLOAT_EQ(b.cList[i]->GetRestLength(), spoke) << "spoke " << i;
            EXPECT_FLOAT_EQ(b.cList[i]->GetStiffness(), stiffness) << "spoke " << i;
        }
        for (int i = 12; i < TBlob::CLEN; ++i)
            EXPECT_FLOAT_EQ(b.cList[i]->GetRestLength(), static_cast<float>(spoke * M_PI / 24))
                << "rim " << i;
        EXPECT_EQ(sm::currentWorld->i, iterations);
    }
};

// The 24 masses sit on a circle of radius 24 at 15 degree steps, so spoke i joins mass i to the
// opposite mass i + 12 with rest length 48, and each rim link spans one 15 degree chord, 2 * 24 *
// sin(7.5 degrees) = 6.265.
TEST_F(GameBlob, CreateBuildsTheRingAndAssignsInOrder) {
    const TBlob& b = *orb::blob;
    for (int i = 0; i < TBlob::SEG; ++i) {
        const auto& m = b.mList[i];
        EXPECT_NEAR(m->GetX(), 300 + 24 * std::cos(15 * i * M_PI / 180), 1e-4) << i;
        EXPECT_NEAR(m->GetY(), 400 + 24 * std::sin(15 * i * M_PI / 180), 1e-4) << i;
        EXPECT_EQ(m->GetMass(), 2);
        EXPECT_EQ(m->GetFriction(), 1);  // 2, clamped
        EXPECT_EQ(m->GetColGroup(), 2);
        EXPECT_TRUE(m->IsActive());
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(b.cList[i]->GetMass1(), b.mList[i]);
        EXPECT_EQ(b.cList[i]->GetMass2(), b.mList[i + 12]);
        EXPECT_NEAR(b.cList[i]->GetRestLength(), 48, 1e-3);
        EXPECT_FLOAT_EQ(b.cList[i]->GetStiffness(), 0.1f);
    }
    for (int k = 12; k < TBlob::CLEN; ++k) {
        // The modulo closes the ring: for k = 35, a = 23 and c = 24 % 24 = 0.
        int a = k - 12, c = (k - 11) % TBlob::SEG;
        EXPECT_EQ(b.cList[k]->GetMass1(), b.mList[a]) << k;
        EXPECT_EQ(b.cList[k]->GetMass2(), b.mList[c]) << k;
        EXPECT_NEAR(b.cList[k]->GetRestLength(), 6.265, 1e-3) << k;
        EXPECT_FLOAT_EQ(b.cList[k]->GetStiffness(), 1) << k;
    }
    // The world receives the rim from both ends inward, then the spokes.
    const int order[36] = {12, 35, 23, 24, 13, 34, 22, 25, 14, 33, 21, 26, 15, 32, 20, 27, 16, 31,
                           19, 28, 17, 30, 18, 29, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11};
    // aIndex is the constraint's slot in the world, so each of the 36 slots must hold exactly the
    // listed constraint.
    for (int slot = 0; slot < 36; ++slot)
        EXPECT_EQ(b.cList[order[slot]]->aIndex, slot) << "slot " << slot;
    // 12 spokes plus 24 rim links.
    EXPECT_EQ(orb::blob->GetConstraints().size(), 36u);
    EXPECT_FLOAT_EQ(b.cx, 300);
    EXPECT_FLOAT_EQ(b.cy, 400);
}

// A single Update with no input already changes the targets from the created ones: spokes keep 48,
// but stiffness moves from 0.1 to 0.8 and the world runs 2 iterations.
TEST_F(GameBlob, AtRestHoldsTheRestTargets) {
    TBlob& b = *orb::blob;
    b.Update();
    ExpectTargets(b, 48, 0.8f, 2);
    EXPECT_EQ(b.dir, 0);
    EXPECT_EQ(b.FaceFrame(), 0);
    EXPECT_NEAR(b.vmag, 0, 1e-4);
}

// A jump request (an Up press, or a click when Up was not pressed) inflates the
// blob for exactly one Update; an unasked click waits for the next frame.
TEST_F(GameBlob, JumpRequestsLastOneUpdate) {
    // One frame's taps, and the spoke target and stiffness expected right after that frame's
    // Update.
    struct Step {
        bool up, click;
        float spoke, stiffness;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"up once", {{true, false, 60, 1}, {false, false, 48, 0.8f}}},
        {"click", {{false, true, 60, 1}, {false, false, 48, 0.8f}}},
        {"up and click", {{true, true, 60, 1}, {false, false, 60, 1}, {false, false, 48, 0.8f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The blob carries over between cases, so the input is cleared to start each case from
        // nothing held and nothing pending.
        sm::InputLoad(sm::InputState{});
        for (const Step& s : c.steps) {
            if (s.up) Press(sm::KEY_UP);
            if (s.click) {
                sm::InputFeedMouseButton(sm::MOUSE_LEFT, true);
                sm::InputFeedMouseButton(sm::MOUSE_LEFT, false);
            }
            orb::blob->Update();
            ExpectTargets(*orb::blob, s.spoke, s.stiffness, 2);
        }
    }
}

// The first Update takes its targets from the 8.5 set here, giving stiffness 1 and 6 iterations
// instead of 0.8 and 2.
TEST_F(GameBlob, FastBlobStiffensAndIteratesMore) {
    TBlob& b = *orb::blob;
    b.vmag = 8.5f;
    b.Update();
    ExpectTargets(b, 48, 1, 6);
    b.Update();  // vmag is back near 0
    ExpectTargets(b, 48, 0.8f, 2);
}

// Each rim mass is pushed 0.1 along the ring toward its successor (Right) or
// predecessor (Left); the last one takes its angle from the already moved mass 0.
TEST_F(GameBlob, RollingPushesAlongTheRingAndLeftWins) {
    // Keys held during the Update, the dir expected, and the sign of the push; holding both gives
    // the Left result.
    struct Case {
        bool left, right;
        int dir;
        float sign;
    } cases[] = {{false, true, 1, 1}, {true, false, -1, -1}, {true, true, -1, -1}};
    for (const Case& c : cases) {
        // A new blob for each case, so every case starts from the exact circle.
        orb::blob = TBlob::Create(300, 400);
        TBlob& b = *orb::blob;
        float x[24], y[24];
        for (int i = 0; i < 24; ++i) x[i] = b.mList[i]->GetX(), y[i] = b.mList[i]->GetY();
        sm::InputLoad(sm::InputState{});
        sm::InputFeedKey(sm::KEY_LEFT, c.left);
        sm::InputFeedKey(sm::KEY_RIGHT, c.right);
        b.Update();
        EXPECT_EQ(b.dir, c.dir);
        for (int i = 0; i < 24; ++i) {
            // The expected push points from mass i's old position to its successor's; for i = 23
            // the successor is mass 0, which has already moved, so its new position is used.
            int j = (i + 1) % 24;
            float nx = i == 23 ? b.mList[0]->GetX() : x[j];
            float ny = i == 23 ? b.mList[0]->GetY() : y[j];
            double a = std::atan2(ny - y[i], nx - x[i]);
            EXPECT_NEAR(b.mList[i]->GetX() - x[i], c.sign * 0.1 * std::cos(a), 1e-4) << i;
            EXPECT_NEAR(b.mList[i]->GetY() - y[i], c.sign * 0.1 * std::sin(a), 1e-4) << i;
        }
    }
}

// dir 0 gives frame 0 whatever the speed; facing right, vx 2.5 gives 1 and vx 2 gives 3; facing
// left, -2.5 gives 2, while -2 and even +3 give 4.
TEST_F(GameBlob, FaceFollowsControlAndSpeed) {
    const struct {
        int dir;
        float vx;
        int frame;
    } cases[] = {{0, 5, 0}, {1, 2.5f, 1}, {1, 2, 3}, {-1, -2.5f, 2}, {-1, -2, 4}, {-1, 3, 4}};
    for (const auto& c : cases) {
        orb::blob->dir = c.dir;
        orb::blob->vx = c.vx;
        EXPECT_EQ(orb::blob->FaceFrame(), c.frame) << c.dir << " " << c.vx;
    }
}

// The old blob's Update sees the Space tap and puts a new blob at (25, 850) into orb::blob; the
// old masses and links are deactivated and its list emptied, so the active counts of 24 and 36 are
// the new blob's alone.
TEST_F(GameBlob, SpaceReplacesTheBlobBeforeTheStep) {
    auto old = orb::blob;
    Press(sm::KEY_SPACE);
    old->Update();
    ASSERT_NE(orb::blob, old);
    EXPECT_FLOAT_EQ(orb::blob->cx, 25);
    EXPECT_FLOAT_EQ(orb::blob->cy, 850);
    for (const auto& m : old->mList) EXPECT_FALSE(m->IsActive());
    for (const auto& c : old->cList) EXPECT_FALSE(c->IsActive());
    EXPECT_TRUE(old->GetConstraints().empty());
    EXPECT_EQ(sm::TMass::CountActive(), 24);
    EXPECT_EQ(sm::TConstraint::CountActive(), 36);

    // A physics step must leave the inactive old mass where it was while the new blob's mass moves
    // down under gravity.
    float ox = old->mList[6]->GetX(), oy = old->mList[6]->GetY();
    sm::TPhysics::Update();
    EXPECT_EQ(old->mList[6]->GetX(), ox);
    EXPECT_EQ(old->mList[6]->GetY(), oy);
    EXPECT_GT(orb::blob->mList[6]->GetY(), orb::blob->mList[6]->oldPosY);  // falling
}

// Two 64 x 64 white images give Draw its textures; the fan has 26 points of four floats: the
// centre with u = 0.5, the 24 rim masses, and the first rim point repeated to close it.
TEST_F(GameBlob, DrawsTexturedFanOutlineAndFace) {
    sm::Pixmap pix;
    pix.width = pix.height = 64;
    pix.rgba.assign(64 * 64 * 4, 255);
    orb::sphereImage = sm::GfxCreateImage(pix, 0);
    orb::faceImage = sm::GfxCreateImage(pix, 0);
    orb::blob->Update();
    sm::headless::ClearPrims();
    orb::blob->Draw();
    auto fans = PrimsOf(sm::headless::PrimKind::TexVerts);
    ASSERT_EQ(fans.size(), 1u);
    ASSERT_EQ(fans[0].pts.size(), 26u * 4);
    EXPECT_FLOAT_EQ(fans[0].pts[0], orb::blob->cx);
    EXPECT_FLOAT_EQ(fans[0].pts[2], 0.5f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(fans[0].pts[4 + k], fans[0].pts[4 * 25 + k]);
    auto lines = PrimsOf(sm::headless::PrimKind::Line);
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0].lineWidth, 2);
    EXPECT_EQ(lines[0].r + lines[0].g + lines[0].b, 0);
    EXPECT_EQ(sm::GfxGetLineWidth(), 1);
    ASSERT_EQ(PrimsOf(sm::headless::PrimKind::Image).size(), 1u);
    float sx, sy;
    sm::GfxGetScale(sx, sy);
    EXPECT_EQ(sx, 1);
}
