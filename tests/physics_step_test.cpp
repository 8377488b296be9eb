// The step's neighbour test, four entries at a time: its one source at four lanes and
// at one (what a build with SPRYMESH_SIMD off runs) must give the same answers for
// every input, including numbers that are no
// numbers, infinite radii, holes and the prober's own group.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "internal/step_phases.h"

namespace sm::detail {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(StepProbe, ScalarAndVectorFormsAgree) {
    // Values where the test's edges lie: exactly touching, just apart, the group
    // rules, and what no number does to each comparison.
    const float xs[] = {0, 1, 2, 2.0000002f, -2, 1e30f, -kInf, kInf, kNaN};
    const float rs[] = {0, 1, 0.5f, kInf, kNaN};
    const float gs[] = {0, -2, -3, 5, kNaN};
    std::mt19937 rng(7);
    const auto pick = [&](const auto& a) { return a[rng() % (sizeof(a) / sizeof(a[0]))]; };
    for (int trial = 0; trial < 20000; ++trial) {
        const float px = pick(xs), py = pick(xs), pr = pick(rs), pg = pick(gs);
        GridLanes l;
        for (int k = 0; k < 4; ++k) {
            l.x[k] = pick(xs);
            l.y[k] = pick(xs);
            l.r[k] = pick(rs);
            l.g[k] = trial % 3 == 0 ? pg : pick(gs);
        }
        ProbeOf<Lanes1> scalar(px, py, pr, pg);
        const int expect = scalar.Near(l);
#if defined(SPRYMESH_LANES4)
        ProbeOf<Lanes4> lanes(px, py, pr, pg);
        ASSERT_EQ(lanes.Near(l), expect) << "trial " << trial;
        scalar.Moved(py, px);
        lanes.Moved(py, px);
        ASSERT_EQ(lanes.Near(l), scalar.Near(l)) << "trial " << trial << " moved";
#endif
        // The scalar form against the test written out plainly.
        for (int k = 0; k < 4; ++k) {
            const float rsum = pr + l.r[k];
            const bool near = std::fabs(l.x[k] - px) <= rsum && std::fabs(l.y[k] - py) <= rsum &&
                              l.g[k] != 0.0f && l.g[k] != pg;
            ASSERT_EQ((expect >> k) & 1, near ? 1 : 0) << "trial " << trial << " lane " << k;
        }
    }
}

}  // namespace
}  // namespace sm::detail
