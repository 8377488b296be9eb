// Damped and breakable constraints, and bodies holding a gas.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "soft_rings.h"
#include "sprymesh.h"
#include "state_hash.h"

namespace sm::testing {
namespace {

using ExtrasTest = WorldTest;

/// Both steps run the breaks, damping and gas: the exact one, and the batched one
/// when it is chosen.
constexpr int kSolvers[] = {TPhysics::SOLVER_EXACT, TPhysics::SOLVER_BATCHED};

const char* SolverName(int solver) {
    return solver == TPhysics::SOLVER_BATCHED ? "batched" : "exact";
}

TEST_F(ExtrasTest, DampingTakesItsShareOfTheRelativeVelocity) {
    // Apart at 2 units a step, masses 1 and 3; a slack constraint (stiffness 0) so
    // that only the damping acts. Once a pass on either step.
    for (int solver : kSolvers) {
        SCOPED_TRACE(SolverName(solver));
        TPhysics::SetSolver(solver);
        TPhysics::SetProfiling(1);  // tells which solver ran
        TMassPtr a = TMass::Create(100, 100, 1, 1, 0, 5);
        TMassPtr b = TMass::Create(110, 100, 3, 1, 0, 5);
        a->SetVelocity(-1, 0);
        b->SetVelocity(1, 0);
        TConstraintPtr c = TConstraint::Create(a, b, 10, 0);
        c->SetDamping(0.5f);
        c->Assign(body);
        TPhysics::Update();
        EXPECT_EQ(TPhysics::GetStepProfile().solver, solver);
        const float va = a->GetVelocityX(), vb = b->GetVelocityX();
        EXPECT_FLOAT_EQ(vb - va, 1.0f);          // half of 2 taken off
        EXPECT_FLOAT_EQ(1 * va + 3 * vb, 2.0f);  // split by the masses: momentum kept
        EXPECT_FLOAT_EQ(va, -0.25f);
        body.Clear();
    }
    TConstraintPtr c = TConstraint::Create(TMass::Create(0, 0, 1, 1, 0, 5),
                                           TMass::Create(1, 0, 1, 1, 0, 5), 1, 0);
    c->SetDamping(7);
    EXPECT_EQ(c->GetDamping(), 1.0f);
    c->SetDamping(-1);
    EXPECT_EQ(c->GetDamping(), 0.0f);
}

TEST(ExtrasBits, NoDampingNoBreakKeepsTheBits) {
    // A world stepped the way breaks and damping need (a constraint with an unreachable
    // break stress makes it so) gives the bits of the same world stepped as ever.
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    uint64_t hashes[2];
    for (int extras = 0; extras < 2; ++extras) {
        scenes::SoftRings s(60, true);
        TConstraintPtr any = s.bodies[0]->GetConstraints().front();
        any->SetDamping(0);
        if (extras) any->SetBreakStress(1e9f);
        for (int k = 0; k < 40; ++k) s.Step();
        hashes[extras] = scenes::StateHash(s.masses);
        any->SetBreakStress(0);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(ExtrasBits, BreaksAreTheSameOnOneOrTwoThreads) {
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    uint64_t hashes[2];
    int broken[2];
    for (int threads = 1; threads <= 2; ++threads) {
        scenes::SoftRings s(20, true);
        TPhysics::SetSolver(TPhysics::SOLVER_BATCHED);
        TPhysics::SetThreads(threads);
        std::vector<TConstraintPtr> all;
        TConstraint::ApplyToActive([&](const TConstraintPtr& c) {
            c->SetBreakStress(1.02f);  // the fall's landing tears some
            all.push_back(c);
            return 0;
        });
        for (int k = 0; k < 150; ++k) s.Step();
        broken[threads - 1] = static_cast<int>(all.size()) - TConstraint::CountActive();
        hashes[threads - 1] = scenes::StateHash(s.masses);
        for (auto& c : all) c->SetBreakStress(0);
    }
    EXPECT_GT(broken[0], 0);
    EXPECT_EQ(broken[0], broken[1]);
    EXPECT_EQ(hashes[0], hashes[1]);
}

class ExtrasBySolver : public WorldTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        TPhysics::SetSolver(GetParam());
        TPhysics::SetProfiling(1);  // tells which solver ran
    }
};
INSTANTIATE_TEST_SUITE_P(Solvers, ExtrasBySolver, ::testing::ValuesIn(kSolvers),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(SolverName(i.param));
                         });

TEST_P(ExtrasBySolver, ABreakUnderLoadRaisesOneEventAndLeavesTheWorldConsistent) {
    TPhysics::SetGravity(0, 0.5f);
    TMassPtr anchor = TMass::Create(500, 100, 1, 2, 0, 5);
    anchor->Freeze();
    TMassPtr bob = TMass::Create(500, 120, 1, 2, 0, 5);
    TMassPtr weight = TMass::Create(500, 140, 1, 2, 0, 5);
    TConstraintPtr top = TConstraint::Create(anchor, bob, 20, 1);
    TConstraintPtr low = TConstraint::Create(bob, weight, 20, 1);
    top->SetBreakStress(1.5f);
    top->Assign(body);
    low->Assign(body);
    TBody other;  // a second body holding the same constraint
    top->Assign(other);
    bob->SetVelocity(0, 15);  // stretched to 35 / 20 by the integration
    TPhysics::Update();
    EXPECT_EQ(TPhysics::GetStepProfile().solver, GetParam());

    const std::vector<TColEventPtr> events = Drain();
    int breaks = 0;
    for (const TColEventPtr& e : events) {
        if (e->GetID() != TColEvent::CON_BREAK) continue;
        ++breaks;
        EXPECT_EQ(e->GetConstraint(), top);
        EXPECT_EQ(e->GetMass1(), anchor);
        EXPECT_GT(e->GetForce(), 1.5f);
    }
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(top->IsActive(), 0);
    EXPECT_EQ(body.GetConstraints().size(), 1u);
    EXPECT_TRUE(other.GetConstraints().empty());
    EXPECT_EQ(anchor->IsActive(), 0);  // held by the broken constraint alone
    EXPECT_EQ(bob->IsActive(), 1);     // still held by the other
    EXPECT_EQ(TConstraint::CountActive(), 1);
    const float y = bob->GetY();
    TPhysics::Update();
    EXPECT_GT(bob->GetY(), y);  // still stepped, falling
    for (const TColEventPtr& e : Drain()) EXPECT_NE(e->GetID(), TColEvent::CON_BREAK);
}

TEST_F(ExtrasTest, DampingAndBreakStressRoundTripThroughCopy) {
    TAdvBodyPtr b = TAdvBody::Create();
    b->MassAdd(0, 0, 1, 1, 0, 5);
    b->MassAdd(10, 0, 1, 1, 0, 5);
    b->MassAdd(0, 10, 1, 1, 0, 5);
    const int k = b->ConAdd(0, 1, -1, 1);
    b->ConGet(k)->SetDamping(0.25f);
    b->ConGet(k)->SetBreakStress(2);
    b->SetHull({0, 1, 2});
    b->SetPressure(0.5f);
    TAdvBodyPtr c = b->Copy(0);
    EXPECT_EQ(c->ConGet(k)->GetDamping(), 0.25f);
    EXPECT_EQ(c->ConGet(k)->GetBreakStress(), 2.0f);
    EXPECT_EQ(c->GetHull(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(c->GetPressure(), 0.5f);
    EXPECT_EQ(c->GetRestArea(), 50.0f);
    EXPECT_EQ(c->GetHullArea(), 50.0f);
    c->Free();
    b->Free();
}

TEST_F(ExtrasTest, TheFreeFunctionsForward) {
    TMassPtr a = Active(100, 100, 1, 10, 0, 7);
    TConstraintPtr c = TConstraint::Create(a, a, 1, 0);
    EXPECT_EQ(ConstraintSetDamping(c, 2), 0);
    EXPECT_EQ(ConstraintGetDamping(c), 1.0f);
    EXPECT_EQ(ConstraintSetBreakStress(c, 3), 0);
    EXPECT_EQ(ConstraintGetBreakStress(c), 3.0f);
    TQueryHit hit;
    EXPECT_EQ(PhysicsRayCast(0, 100, 200, 100, 0, 0, hit), 1);
    EXPECT_EQ(hit.mass, a);
    EXPECT_EQ(PhysicsQueryPoint(130, 100, 50, 0, hit), 1);
    EXPECT_FLOAT_EQ(hit.distance, 20);
    TAdvBodyPtr b = AdvBodyCreate();
    EXPECT_EQ(AdvBodySetHull(b, std::vector<int>{0, 1}), 0);  // too few: no outline
    EXPECT_EQ(AdvBodySetPressure(b, 1), 0);
    EXPECT_EQ(AdvBodyGetPressure(b), 1.0f);
    EXPECT_EQ(AdvBodyGetHullArea(b), 0.0f);
    b->Free();
}

std::vector<uint8_t> Saved(TAdvBody& b) {
    auto mem = std::make_shared<MemoryStream>();
    b.Save(StreamSource(mem), 0, 1);
    return mem->Bytes();
}

TEST_F(ExtrasTest, BodyFilesKeepTheNewSettingsUnderTheirOwnVersion) {
    TAdvBodyPtr b = TAdvBody::Create();
    b->MassAdd(0, 0, 1, 1, 0, 5);
    b->MassAdd(10, 0, 1, 1, 0, 5);
    b->MassAdd(0, 10, 1, 1, 0, 5);
    b->ConAdd(0, 1, -1, 1);
    const int k = b->ConAdd(1, 2, -1, 1);
    const std::vector<uint8_t> plain = Saved(*b);
    ASSERT_GE(plain.size(), 4u);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 4), "B112");  // as ever

    b->ConGet(k)->SetDamping(0.3f);
    b->ConGet(k)->SetBreakStress(1.75f);
    b->SetHull({2, 1, 0});
    b->SetPressure(0.5f);
    b->SetRestArea(60);
    const std::vector<uint8_t> bytes = Saved(*b);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "B113");
    // Everything "B112" holds comes first, unchanged.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + plain.size()),
              std::vector<uint8_t>(plain.begin() + 4, plain.end()));
    TAdvBodyPtr c = TAdvBody::Load(StreamSource(std::make_shared<MemoryStream>(bytes)), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ConGet(k)->GetDamping(), 0.3f);
    EXPECT_EQ(c->ConGet(k)->GetBreakStress(), 1.75f);
    EXPECT_EQ(c->ConGet(0)->GetDamping(), 0.0f);
    EXPECT_EQ(c->GetHull(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(c->GetPressure(), 0.5f);
    EXPECT_EQ(c->GetRestArea(), 60.0f);
    // An outline naming an empty mass slot is no body.
    std::vector<uint8_t> bad = bytes;
    const size_t hullAt = plain.size();  // outline count, then its slots
    bad[hullAt + 4] = 7;
    EXPECT_EQ(TAdvBody::Load(StreamSource(std::make_shared<MemoryStream>(bad)), 0), nullptr);
    c->Free();
    b->Free();
}

// --- Gas ---------------------------------------------------------------------------

/// A rim of 24 masses (mass 1, radius 2) on a circle of radius 24 resting near the
/// floor, rim constraints only, its outline named.
TAdvBodyPtr Rim(float cx, float cy) {
    TAdvBodyPtr b = TAdvBody::Create();
    std::vector<int> hull;
    for (int k = 0; k < 24; ++k) {
        const float a = k * 6.2831853f / 24;
        hull.push_back(b->MassAdd(cx + 24 * std::cos(a), cy + 24 * std::sin(a), 1, 2, 0.5f, 9));
    }
    for (int k = 0; k < 24; ++k) b->ConAdd(k, (k + 1) % 24, -1, 1);
    b->SetHull(hull);
    return b;
}

class GasTest : public ExtrasBySolver {
protected:
    void SetUp() override {
        ExtrasBySolver::SetUp();
        TPhysics::SetGravity(0, 0.1f);
        TPhysics::SetIterations(4);
    }
};
INSTANTIATE_TEST_SUITE_P(Solvers, GasTest, ::testing::ValuesIn(kSolvers),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(SolverName(i.param));
                         });

// The push is p x length per edge as a change of velocity per step, no larger than
// four relaxations take back: a pressure of 1 is some thirty times this rim's gravity
// and is held by that limit; 0.05 is about a gravity and a half, under it.
constexpr float kGas = 1.0f;
constexpr float kSoftGas = 0.05f;

TEST_P(GasTest, APressurisedRimKeepsItsAreaAtRestAndAnEmptyOneDoesNot) {
    float kept[2];
    for (int gas = 0; gas < 2; ++gas) {
        TAdvBodyPtr b = Rim(400, 1024 - 30);
        const float start = b->GetHullArea();
        if (gas) b->SetPressure(kGas);
        b->Activate();
        for (int k = 0; k < 400; ++k) TPhysics::Update();
        kept[gas] = b->GetHullArea() / start;
        b->Free();
    }
    EXPECT_NEAR(kept[1], 1.0f, 0.1f);
    EXPECT_LT(kept[0], kept[1]);
}

// Below the limit the gas is as strong as its pressure: a softer one keeps less.
TEST_P(GasTest, UnderTheLimitAHigherPressureKeepsMore) {
    float kept[2];
    const float gas[2] = {kSoftGas * 0.4f, kSoftGas};
    for (int k = 0; k < 2; ++k) {
        TAdvBodyPtr b = Rim(400, 1024 - 30);
        const float start = b->GetHullArea();
        b->SetPressure(gas[k]);
        b->Activate();
        for (int s = 0; s < 400; ++s) TPhysics::Update();
        kept[k] = b->GetHullArea() / start;
        b->Free();
    }
    EXPECT_LT(kept[0], kept[1] - 0.1f);
}

TEST_P(GasTest, ASqueezedBalloonReturnsToItsArea) {
    TAdvBodyPtr b = Rim(400, 1024 - 30);
    b->SetPressure(kGas);
    b->Activate();
    for (int k = 0; k < 200; ++k) TPhysics::Update();
    const float rest = b->GetHullArea();
    // Pressed flat from above: every mass over the middle pushed down each step.
    for (int k = 0; k < 60; ++k) {
        for (int j = 0; j < 24; ++j) {
            TMassPtr m = b->MassGet(j);
            if (m->GetY() < 1024 - 20) m->Move(0, 1.5f);
        }
        TPhysics::Update();
    }
    const float squeezed = b->GetHullArea();
    EXPECT_LT(squeezed, rest * 0.9f);
    // Back, breathing about its area as it settles: the mean of the last 100 steps.
    double mean = 0;
    for (int k = 0; k < 300; ++k) {
        TPhysics::Update();
        if (k >= 200) mean += b->GetHullArea() / rest / 100;
    }
    EXPECT_NEAR(mean, 1.0, 0.05);
    b->Free();
}

bool Crosses(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    auto side = [](float px, float py, float qx, float qy, float rx, float ry) {
        return (qx - px) * (ry - py) - (qy - py) * (rx - px);
    };
    return side(ax, ay, bx, by, cx, cy) * side(ax, ay, bx, by, dx, dy) < 0 &&
           side(cx, cy, dx, dy, ax, ay) * side(cx, cy, dx, dy, bx, by) < 0;
}

TEST_P(GasTest, AnOverwhelmingPressureIsLimitedAndNeverTurnsTheOutlineThroughItself) {
    TAdvBodyPtr b = Rim(1000, 500);
    b->SetPressure(1e6f);
    b->Activate();
    for (int k = 0; k < 100; ++k) {
        TPhysics::Update();
        std::vector<float> x, y;
        for (int j = 0; j < 24; ++j) {
            x.push_back(b->MassGet(j)->GetX());
            y.push_back(b->MassGet(j)->GetY());
            ASSERT_TRUE(std::isfinite(x.back()) && std::isfinite(y.back()));
        }
        for (int i = 0; i < 24; ++i)
            for (int j = i + 2; j < 24; ++j) {
                if (i == 0 && j == 23) continue;
                ASSERT_FALSE(Crosses(x[i], y[i], x[(i + 1) % 24], y[(i + 1) % 24], x[j], y[j],
                                     x[(j + 1) % 24], y[(j + 1) % 24]))
                    << "step " << k << " edges " << i << ", " << j;
            }
    }
    b->Free();
}

}  // namespace
}  // namespace sm::testing
