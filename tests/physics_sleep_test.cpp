// Sleeping: off it changes nothing (the stored hashes pin that); on, a still island
// falls asleep after the set steps and keeps its bits, every waking cause wakes the
// touched island whole and no other, a ring dropped on a sleeping pile wakes it and
// the pile sleeps again, asleep pairs raise no event, and the bits do not depend on
// the thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ring_quality.h"
#include "soft_rings.h"
#include "sprymesh.h"
#include "state_hash.h"

namespace sm::testing {
namespace {

void Start() {
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    TColEvent::SetMode(TColEvent::MODE_UPDATE);
}

int AsleepCount(const std::vector<TMassPtr>& ms) {
    int n = 0;
    for (const auto& m : ms) n += m->IsAsleep();
    return n;
}

/// Steps until every mass sleeps (at most limit steps): the steps taken, or -1.
int StepUntilAsleep(int limit) {
    for (int k = 1; k <= limit; ++k) {
        TPhysics::Update();
        if (TPhysics::AwakeMassCount() == 0) return k;
    }
    return -1;
}

/// Two islands resting on the floor of a 400 x 200 box: a pair a0-a1 joined by a
/// link, and a mass b alone; each mass also holds a slack link to itself, so it stays
/// active whatever happens to the pair's link.
class SleepWorld : public ::testing::TestWithParam<int> {
public:  // the causes below act on the fixture
    void SetUp() override {
        Start();
        TPhysics::Create(400, 200, 0.1f, 0, 4);
        TPhysics::SetSolver(GetParam());
        TPhysics::SetSleep(1);
        TPhysics::SetSleepSteps(kSteps);
        a0 = TMass::Create(100, 195, 1, 5, 0.5f, -1);
        a1 = TMass::Create(130, 195, 1, 5, 0.5f, -1);
        b = TMass::Create(300, 195, 1, 5, 0.5f, -1);
        for (const auto& m : {a0, a1, b}) TConstraint::Create(m, m, 1, 0)->Assign(body);
        link = TConstraint::Create(a0, a1, 0, 1);
        link->Assign(body);
    }
    void TearDown() override {
        body.Clear();
        TColEvent::Flush();
        TPhysics::Free();
    }
    static constexpr int kSteps = 10;
    TBody body;
    TMassPtr a0, a1, b;
    TConstraintPtr link;
};

// A mass resting on the floor is still from its first step: it sleeps after exactly
// the set steps, and then keeps its bits, reads no velocity and is not counted awake.
TEST_P(SleepWorld, StillIslandSleepsAfterTheSetStepsAndKeepsItsBits) {
    for (int k = 1; k < kSteps; ++k) TPhysics::Update();
    EXPECT_EQ(AsleepCount({a0, a1, b}), 0);
    EXPECT_EQ(TPhysics::AwakeMassCount(), 3);
    TPhysics::Update();
    EXPECT_EQ(AsleepCount({a0, a1, b}), 3);
    EXPECT_EQ(TPhysics::AwakeMassCount(), 0);
    const uint64_t hash = scenes::StateHash({a0, a1, b});
    for (int k = 0; k < 50; ++k) TPhysics::Update();
    EXPECT_EQ(scenes::StateHash({a0, a1, b}), hash);
    EXPECT_EQ(a0->GetVelocityX(), 0.0f);
    EXPECT_EQ(a0->GetVelocityY(), 0.0f);
    // Turning sleeping off wakes every mass.
    TPhysics::SetSleep(0);
    EXPECT_EQ(AsleepCount({a0, a1, b}), 0);
    EXPECT_EQ(TPhysics::AwakeMassCount(), 3);
}

enum Woken { kNone, kPair, kAll };

struct WakeCause {
    const char* name;
    Woken woken;  // the pair's island, or every island (a change to the world), or none
    std::function<void(SleepWorld&)> act;
};

// Each cause wakes the pair's island whole and leaves b asleep; a change to the world
// wakes both, setting what it already is neither.
TEST_P(SleepWorld, EachCauseWakesTheWholeIslandAndNothingElse) {
    const WakeCause causes[] = {
        {"Wake", kPair, [](SleepWorld& f) { f.a0->Wake(); }},
        {"Move", kPair, [](SleepWorld& f) { f.a0->Move(0, 0); }},
        {"Translate", kPair, [](SleepWorld& f) { f.a0->Translate(1, 0); }},
        {"Position", kPair, [](SleepWorld& f) { f.a1->Position(140, 195); }},
        {"SetVelocity", kPair, [](SleepWorld& f) { f.a0->SetVelocity(0.5f, 0); }},
        {"AddVelocity", kPair, [](SleepWorld& f) { f.a1->AddVelocity(0, -1); }},
        {"Freeze", kPair, [](SleepWorld& f) { f.a0->Freeze(); }},
        {"Thaw", kPair, [](SleepWorld& f) { f.a1->Thaw(); }},
        {"SetRestLength", kPair, [](SleepWorld& f) { f.link->SetRestLength(28); }},
        {"SetStiffness", kPair, [](SleepWorld& f) { f.link->SetStiffness(0.5f); }},
        {"constraint freed", kPair, [](SleepWorld& f) { f.link->Free(f.body); }},
        {"new constraint", kPair,
         [](SleepWorld& f) { TConstraint::Create(f.a0, f.a1, 0, 0.5f)->Assign(f.body); }},
        {"touched by an awake mass", kPair,
         [](SleepWorld& f) {
             TMassPtr c = TMass::Create(100, 170, 1, 5, 0.5f, -1);
             TConstraint::Create(c, c, 1, 0)->Assign(f.body);
             for (int k = 0; k < 40 && f.a0->IsAsleep(); ++k) TPhysics::Update();
         }},
        {"SetGravity", kAll, [](SleepWorld&) { TPhysics::SetGravity(0, 0.2f); }},
        {"SetBounds", kAll, [](SleepWorld&) { TPhysics::SetBounds(0, 0, 400, 210); }},
        {"SetIterations", kAll, [](SleepWorld&) { TPhysics::SetIterations(5); }},
        {"the same gravity", kNone, [](SleepWorld&) { TPhysics::SetGravity(0, 0.1f); }},
        {"the same box", kNone, [](SleepWorld&) { TPhysics::SetBounds(400, 200, 0, 0); }},
    };
    for (const WakeCause& cause : causes) {
        SCOPED_TRACE(cause.name);
        TearDown();
        SetUp();
        a1->Freeze();  // frozen counts as still; thawing wakes
        ASSERT_EQ(StepUntilAsleep(kSteps), kSteps);
        cause.act(*this);
        EXPECT_EQ(a0->IsAsleep(), cause.woken == kNone ? 1 : 0);
        EXPECT_EQ(a1->IsAsleep(), cause.woken == kNone ? 1 : 0);
        EXPECT_EQ(b->IsAsleep(), cause.woken != kAll ? 1 : 0);
    }
}

// An asleep pair raises no contact event; the box and the masses do not move it.
TEST_P(SleepWorld, AsleepPairRaisesNoEvent) {
    TPhysics::Free();
    TPhysics::Create(400, 200, 0.1f, 0, 4);
    TPhysics::SetSolver(GetParam());
    TPhysics::SetSleep(1);
    TPhysics::SetSleepSteps(kSteps);
    // Two masses of different groups resting against each other on the floor.
    TMassPtr p = TMass::Create(100, 195, 1, 5, 0.5f, -1);
    TMassPtr q = TMass::Create(110, 195, 1, 5, 0.5f, -1);
    for (const auto& m : {p, q}) TConstraint::Create(m, m, 1, 0)->Assign(body);
    ASSERT_GT(StepUntilAsleep(200), 0);
    while (TColEvent::Poll()) {
    }
    TPhysics::Update();
    int pairEvents = 0;
    while (TColEventPtr e = TColEvent::Poll()) pairEvents += e->id == TColEvent::MASS_MASS;
    EXPECT_EQ(pairEvents, 0);
}

INSTANTIATE_TEST_SUITE_P(Solvers, SleepWorld,
                         ::testing::Values(TPhysics::SOLVER_EXACT, TPhysics::SOLVER_BATCHED),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param == TPhysics::SOLVER_EXACT ? "Exact" : "Batched";
                         });

// A low pile of rings falls asleep and holds (nothing escapes), a ring dropped on it
// wakes it, and what settles sleeps again. The same bits on 1 and 2 threads.
TEST(SleepRings, PileSleepsWakesUnderADroppedRingAndSleepsAgain) {
    Start();
    uint64_t hashes[2] = {};
    for (int threads = 1; threads <= 2; ++threads) {
        SCOPED_TRACE(threads);
        scenes::SoftRings scene(6, true, scenes::SoftRings::Start::Low);
        TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
        TPhysics::SetThreads(threads);
        TPhysics::SetSleep(1);
        // The pile of soft rings settles with a jitter of a few hundredths a step,
        // below the gravity's tenth.
        TPhysics::SetSleepSpeed(0.1f);
        ASSERT_GT(StepUntilAsleep(1500), 0);
        EXPECT_EQ(scenes::CountEscaped(scene), 0);
        const uint64_t asleep = scenes::StateHash(scene.masses);
        for (int k = 0; k < 20; ++k) scene.Step();
        EXPECT_EQ(scenes::StateHash(scene.masses), asleep);

        // A ring let go a little above the top of the pile.
        const TMassPtr* top = &scene.masses[0];
        for (const auto& m : scene.masses) top = m->posY < (*top)->posY ? &m : top;
        TBody drop;
        const std::vector<TMassPtr> ring = scenes::AddRing(
            drop, (*top)->posX, (*top)->posY - 40, TakeAutoColGroup(), scenes::RimOrder::EvenThenOdd);
        int woke = 0;
        for (int k = 0; k < 200; ++k) {
            scene.Step();
            woke = std::max(woke, static_cast<int>(scene.masses.size()) -
                                      AsleepCount(scene.masses));
        }
        EXPECT_GT(woke, 0);
        // What the ring woke and left still sleeps again (a ring it knocked rolling
        // on the floor may roll for a long while yet).
        for (int k = 0; k < 600; ++k) scene.Step();
        EXPECT_LT(TPhysics::AwakeMassCount(), woke);
        EXPECT_EQ(scenes::CountEscaped(scene), 0);
        hashes[threads - 1] = scenes::StateHash(scenes::ActiveMasses());
        drop.Clear();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

}  // namespace
}  // namespace sm::testing
