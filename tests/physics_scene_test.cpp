// The soft-ring scene stepped end to end: the rings stay in the box and in one
// piece, and the run is pinned bit for bit by a stored hash of every mass's state
// (a deliberate change of the step's results updates the hashes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "internal/physics_internal.h"
#include "soft_rings.h"
#include "state_hash.h"

namespace sm::testing {
namespace {

using scenes::StateHash;

TEST(SoftRingScene, LayoutFollowsTheLattice) {
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    EXPECT_EQ(scenes::SoftRings::Width(10), 2048);
    EXPECT_EQ(scenes::SoftRings::Width(1000), 3328);
    scenes::SoftRings s(40, true);
    EXPECT_EQ(s.MassCount(), 960);
    EXPECT_EQ(TMass::CountActive(), 960);
    EXPECT_EQ(TConstraint::CountActive(), 40 * 36);
    EXPECT_EQ(currentWorld->gridsize, 128);
    // 32 rings fill the first row exactly; the 8 of the second row are centred.
    EXPECT_FLOAT_EQ(s.masses[0]->posX, 32 + 24);
    EXPECT_FLOAT_EQ(s.masses[0]->posY, 36);
    EXPECT_FLOAT_EQ(s.masses[32 * 24]->posX, 768 + 32 + 24);
    EXPECT_FLOAT_EQ(s.masses[32 * 24 + 6]->posY, 100 + 24);
    TPhysics::Free();
}

TEST(SoftRingScene, PileSettlesInsideTheBoxAndRepeatsBitForBit) {
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    struct Case {
        int rings;
        bool grid;
        int steps;
        uint64_t hash;
    } cases[] = {
        // The rims assigned even links first, then odd ones (before that, link after
        // link: 4755205420931910964 and 13935337073637233259).
        {40, true, 240, 2600544801443037301ull},
        {10, false, 240, 3242033265435508508ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rings << (c.grid ? " grid on" : " grid off"));
        scenes::SoftRings s(c.rings, c.grid);
        for (int k = 0; k < c.steps; ++k) s.Step();
        for (const TMassPtr& m : s.masses) {
            ASSERT_TRUE(std::isfinite(m->posX) && std::isfinite(m->posY));
            ASSERT_GE(m->posX, 4);
            ASSERT_LE(m->posX, s.width - 4);
            ASSERT_LE(m->posY, s.height) << "later contacts may press a mass into the floor";
        }
        for (const auto& body : s.bodies) {
            for (const TConstraintPtr& con : body->conList) {
                // Rings that fell into each other are stretched, never blown apart.
                ASSERT_GT(con->GetStress(), 0.2f);
                ASSERT_LT(con->GetStress(), 3.0f);
            }
        }
        EXPECT_EQ(StateHash(s.masses), c.hash) << std::hex << StateHash(s.masses);
        TPhysics::Free();
    }
}

uint32_t Bits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

struct Outcome {
    uint64_t hash;
    std::vector<std::tuple<int, uint32_t, uint32_t, uint32_t>> events;  // id, x, y, force bits
    std::vector<int> lost;  // masses whose position is no longer finite
};

/// What is added to the scene to take the step off its common path.
enum class Twist {
    None,
    Obstacle,   // a heavy mass: with the grid, registered but not in the active table
    BigMass,    // one mass far larger than the rest
    NanMass,    // one mass at a position that is not a number
    NanRadius,  // the big mass, then one whose radius is not a number
    Ramp,       // a filled zone on the floor
};

/// Where the step works: on its packed copy; on the masses themselves; on the
/// masses with a hook on the collision events; on the masses with the ramp answered
/// by a response of the caller's own (the library's default, so the same bits).
enum class Way { Packed, Masses, Hooked, Answered };

Outcome RunScene(int rings, bool grid, int steps, Way way, Twist twist) {
    scenes::SoftRings s(rings, grid);
    // Packed whenever it may be, however small the world, or never.
    currentWorld->internals->packFrom =
        way == Way::Masses ? detail::PackFrom{1 << 30, 1 << 30} : detail::PackFrom{0, 0};
    TMassPtr rock;
    if (twist == Twist::Obstacle) {
        rock = TMass::Create(s.width * 0.5f, s.height - 30, 50, 12, 0.5f, 999);
        // Without the grid only the table's masses meet: there the rock is one of
        // them, and the odd slot leaves the last block of four part-filled.
        if (grid) {
            rock->AddToGrid();
        } else {
            rock->AddRef();
        }
    } else if (twist == Twist::BigMass || twist == Twist::NanRadius) {
        s.masses[30]->SetRadius(40);
        if (twist == Twist::NanRadius) s.masses[200]->SetRadius(std::nanf(""));
    }
    TZonePtr ramp;
    if (twist == Twist::Ramp) {
        const float x = s.width * 0.3f, y = s.height;
        ramp = TZone::Create(std::make_shared<std::vector<float>>(
                                 std::vector<float>{x, y + 10, x + 300, y + 10, x + 300, y - 80}),
                             TZone::FILL, 0.3f, -1, 2);
        if (way == Way::Answered) ramp->OverrideCollision(TZone::ColDefault);
    }
    const bool hooked = way == Way::Hooked;
    const int hook = hooked ? HookAdd(TColEvent::HookId(),
                                      [](int, const ObjectPtr& data, void*) { return data; })
                            : 0;
    for (int k = 0; k < steps; ++k) {
        if (twist == Twist::NanMass && k == steps - 2) s.masses[200]->Move(std::nanf(""), 0);
        s.Step();
    }
    if (hooked) HookRemove(TColEvent::HookId(), hook);
    Outcome out{StateHash(s.masses), {}, {}};
    for (int k = 0; k < s.MassCount(); ++k) {
        if (!std::isfinite(s.masses[k]->posX) || !std::isfinite(s.masses[k]->posY)) {
            out.lost.push_back(k);
        }
    }
    while (TColEventPtr ev = TColEvent::Poll()) {
        out.events.emplace_back(ev->GetID(), Bits(ev->GetX()), Bits(ev->GetY()),
                                Bits(ev->GetForce()));
    }
    if (rock) {
        EXPECT_NE(rock->posY, s.height - 30) << "the pile reached the obstacle";
    }
    rock.reset();
    TPhysics::Free();
    ramp.reset();
    return out;
}

TEST(SoftRingScene, StepGivesTheSameBitsOnItsPackedCopyAndOnTheMasses) {
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    const struct {
        bool grid;
        Twist twist;
    } cases[] = {{true, Twist::None},     {true, Twist::Obstacle},   {true, Twist::BigMass},
                 {true, Twist::NanMass},  {true, Twist::NanRadius},  {true, Twist::Ramp},
                 {false, Twist::None},    {false, Twist::Obstacle},  {false, Twist::BigMass},
                 {false, Twist::NanMass}, {false, Twist::NanRadius}, {false, Twist::Ramp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.grid ? "grid on" : "grid off") << ", twist "
                                          << static_cast<int>(c.twist));
        const int rings = c.grid ? 40 : 10;
        const Outcome packed = RunScene(rings, c.grid, 200, Way::Packed, c.twist);
        EXPECT_GT(packed.events.size(), 50u);
        for (Way way : {Way::Masses, Way::Hooked, Way::Answered}) {
            if (way == Way::Answered && c.twist != Twist::Ramp) continue;
            SCOPED_TRACE(::testing::Message() << "way " << static_cast<int>(way));
            const Outcome direct = RunScene(rings, c.grid, 200, way, c.twist);
            EXPECT_EQ(packed.hash, direct.hash);
            EXPECT_EQ(packed.events, direct.events);
            EXPECT_EQ(packed.lost, direct.lost);
        }
        // A mass that is no number spreads only along its constraints: its own ring.
        const int ring = 200 / scenes::SoftRings::kRingMasses;
        for (int k : packed.lost) EXPECT_EQ(k / scenes::SoftRings::kRingMasses, ring) << k;
        if (c.twist == Twist::NanMass) {
            EXPECT_TRUE(std::count(packed.lost.begin(), packed.lost.end(), 200));
        } else {
            EXPECT_TRUE(packed.lost.empty());
        }
        if (c.twist == Twist::Ramp) {
            EXPECT_TRUE(std::any_of(packed.events.begin(), packed.events.end(), [](const auto& e) {
                return std::get<0>(e) == TColEvent::MASS_ZONE;
            })) << "the pile reached the ramp";
        }
    }
}

}  // namespace
}  // namespace sm::testing
