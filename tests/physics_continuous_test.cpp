// Continuous collision: fast masses against thin zones and against each other, on
// both solvers and on one and two threads; and that the switch changes nothing
// where nothing is fast.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace sm::testing {
namespace {

struct Way {
    int solver, threads;
};
const Way kWays[] = {{TPhysics::SOLVER_EXACT, 1},
                     {TPhysics::SOLVER_BATCHED, 1},
                     {TPhysics::SOLVER_BATCHED, 2}};

class Continuous : public WorldTest {
protected:
    void Use(const Way& run, int continuous) {
        TPhysics::SetSolver(run.solver);
        TPhysics::SetThreads(run.threads);
        TPhysics::SetContinuous(continuous);
        TPhysics::SetIterations(2);
    }
    static std::string Name(const Way& run) {
        return std::string(run.solver == TPhysics::SOLVER_EXACT ? "exact" : "batched") + "/" +
               std::to_string(run.threads);
    }
};

TEST_F(Continuous, SwitchIsOffByDefaultAndKeptByTheWorld) {
    EXPECT_EQ(TPhysics::GetContinuous(), 0);
    TPhysics::SetContinuous(5);
    EXPECT_EQ(TPhysics::GetContinuous(), 1);
    TPhysics::Create(100, 100, 0, 0, 1);  // a new world starts without it
    EXPECT_EQ(TPhysics::GetContinuous(), 0);
    TPhysics::Free();
    EXPECT_EQ(TPhysics::GetContinuous(), 0);
    EXPECT_EQ(TPhysics::SetContinuous(1), 0);  // no world: nothing to set
    TPhysics::Create(2048, 1024, 0, 0, 1);
}

// A mass thrown at x = 1000 from the left, from just over a radius off the surface:
// a line, a filled wall one unit thick, a closed outline. On, it never ends with its
// centre at or beyond the surface; off, the fastest get through (what the switch is for).
TEST_F(Continuous, FastMassesStayOnTheirSideOfThinZones) {
    const int styles[] = {TZone::LINE, TZone::FILL, TZone::LOOP};
    const float radii[] = {1, 4, 16};
    const float speeds[] = {5, 12, 40, 200};
    int throughWhenOff = 0;
    for (const Way& run : kWays)
        for (int style : styles)
            for (float r : radii)
                for (float v : speeds)
                    for (int on : {1, 0}) {
                        SCOPED_TRACE(Name(run) + " style " + std::to_string(style) + " r " +
                                     std::to_string(r) + " v " + std::to_string(v) +
                                     (on ? " on" : " off"));
                        TearDown();
                        SetUp();
                        Use(run, on);
                        auto area = std::make_shared<std::vector<float>>(
                            style == TZone::LINE   ? std::vector<float>{1000, 200, 1000, 800}
                            : style == TZone::FILL ? std::vector<float>{1000, 200, 1001, 200,
                                                                        1001, 800, 1000, 800}
                                                   : std::vector<float>{1000, 200, 1300, 200,
                                                                        1300, 800, 1000, 800});
                        TZonePtr zone = TZone::Create(area, style, 0.5f, 7, 4);
                        ASSERT_TRUE(zone);
                        TMassPtr m = Active(1000 - r - 2, 500 + r * 0.25f, 1, r, 0.2f, -1);
                        m->SetVelocity(v, 0);
                        float far = -1e9f;
                        for (int s = 0; s < 6; ++s) {
                            TPhysics::Update();
                            far = std::max(far, m->posX);
                        }
                        if (on) {
                            EXPECT_LT(far, 1000.0f);
                        } else if (far >= 1000.0f) {
                            ++throughWhenOff;
                        }
                        zone->Free();
                    }
    EXPECT_GT(throughWhenOff, 0);
}

// Two masses of other groups closing head on (and a little off centre) from a
// small gap; on, they never change places and end no deeper than a radius.
TEST_F(Continuous, MassesClosingFastDoNotPassThroughEachOther) {
    const float radii[] = {1, 4, 16};
    const float closing[] = {8, 40, 150, 400};
    const float offsets[] = {0, 0.5f};  // of the smaller radius, across the motion
    int passedWhenOff = 0;
    for (const Way& run : kWays)
        for (float r : radii)
            for (float v : closing)
                for (float off : offsets)
                    for (int on : {1, 0}) {
                        SCOPED_TRACE(Name(run) + " r " + std::to_string(r) + " v " +
                                     std::to_string(v) + " off " + std::to_string(off) +
                                     (on ? " on" : " off"));
                        TearDown();
                        SetUp();
                        Use(run, on);
                        TMassPtr a = Active(1000 - r - 1, 500, 1, r, 0.2f, -1);
                        TMassPtr b = Active(1000 + r + 1, 500 + off * r, 2, r, 0.2f, -1);
                        a->SetVelocity(v / 2, 0);
                        b->SetVelocity(-v / 2, 0);
                        for (int s = 0; s < 4; ++s) TPhysics::Update();
                        // Through: past each other with no more room across the
                        // motion than they began with. Off centre they may go
                        // round each other, deflected by more than a radius.
                        const float dx = b->posX - a->posX, dy = b->posY - a->posY;
                        const bool passed = dx <= 0 && std::fabs(dy) < off * r + r;
                        if (on) {
                            EXPECT_FALSE(passed) << dx << " " << dy;
                            EXPECT_GT(std::sqrt(dx * dx + dy * dy), r);
                        } else if (passed) {
                            ++passedWhenOff;
                        }
                    }
    EXPECT_GT(passedWhenOff, 0);
}

// A contact the sweeps find raises the pair's event once, merged with any the
// step's own contacts raised.
TEST_F(Continuous, SweptContactsRaiseOneEventPerPair) {
    for (const Way& run : kWays) {
        SCOPED_TRACE(Name(run));
        TearDown();
        SetUp();
        Use(run, 1);
        auto area = std::make_shared<std::vector<float>>(std::vector<float>{500, 100, 500, 900});
        TZonePtr zone = TZone::Create(area, TZone::LINE, 0.5f, 7, 4);
        TMassPtr m = Active(450, 500, 1, 4, 0.2f, -1);
        m->SetVelocity(200, 0);
        TMassPtr a = Active(1500, 500, 1, 4, 0.2f, -1);
        TMassPtr b = Active(1510, 500, 1, 4, 0.2f, -1);
        a->SetVelocity(200, 0);
        b->SetVelocity(-200, 0);
        TPhysics::Update();
        int zoneEvents = 0, pairEvents = 0;
        for (const TColEventPtr& e : Drain()) {
            if (e->GetID() == TColEvent::MASS_ZONE && e->GetMass1() == m) ++zoneEvents;
            if (e->GetID() == TColEvent::MASS_MASS) ++pairEvents;
        }
        EXPECT_EQ(zoneEvents, 1);
        EXPECT_EQ(pairEvents, 1);
        EXPECT_LT(m->posX, 500.0f);
        EXPECT_LT(a->posX, b->posX);
    }
}

// A settling pile on a floor moves no mass far enough to be swept: the same bits
// with the switch on as off.
TEST_F(Continuous, ChangesNoBitWhereNothingIsFast) {
    for (const Way& run : kWays) {
        SCOPED_TRACE(Name(run));
        std::vector<float> bits[2];
        for (int on : {0, 1}) {
            TearDown();
            SetUp();
            TPhysics::SetGravity(0, 0.05f);
            Use(run, on);
            auto area = std::make_shared<std::vector<float>>(
                std::vector<float>{100, 600, 900, 600, 900, 640, 100, 640});
            TZone::Create(area, TZone::FILL, 0.5f, 7, 4);
            std::vector<TMassPtr> ms;
            for (int k = 0; k < 40; ++k)
                ms.push_back(Active(300 + (k % 10) * 11.0f, 590 - (k / 10) * 11.0f, 1, 5, 0.3f));
            for (int s = 0; s < 150; ++s) TPhysics::Update();
            for (const TMassPtr& m : ms) {
                bits[on].push_back(m->posX);
                bits[on].push_back(m->posY);
            }
        }
        ASSERT_EQ(bits[0].size(), bits[1].size());
        EXPECT_EQ(0, std::memcmp(bits[0].data(), bits[1].data(), bits[0].size() * sizeof(float)));
    }
}

}  // namespace
}  // namespace sm::testing
