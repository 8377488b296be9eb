// Ray casts, point and box queries: hand-worked cases, then random queries over a
// pile against a brute-force reference over every mass and every edge, and rays
// that reach far or are no numbers against one that keeps its precision there.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "soft_rings.h"
#include "sprymesh.h"

namespace sm::testing {
namespace {

FloatArray Poly(std::vector<float> xy) {
    return std::make_shared<std::vector<float>>(std::move(xy));
}
// A square 300..400 on both axes, clockwise on screen; edge 3 is its left side.
FloatArray Square() {
    return Poly({300, 300, 400, 300, 400, 400, 300, 400});
}

class QueryTest : public WorldTest {
protected:
    void TearDown() override {
        for (auto& z : zonesMade) z->Free();
        WorldTest::TearDown();
    }
    TZonePtr Zone(int style) {
        TZonePtr z = TZone::Create(Square(), style, 0, 1, 6);
        zonesMade.push_back(z);
        return z;
    }
    std::vector<TZonePtr> zonesMade;
};

struct RayCase {
    const char* name;
    int zoneStyle;  // -1: the masses of the scene only
    float x1, y1, x2, y2, radius;
    int group;
    bool hit;
    float fraction, x, y, nx, ny;
    int edge;
};

// Masses of every case: A at (100, 100) r 10 (group 7), B and C at (100, 90) and
// (100, 110) r 5 (group 8), a gap of 10 between them, away from A's ray paths
// (they sit at x = 100, y = 600 and 620 for that: see the set-up).
const RayCase kRays[] = {
    {"head-on", -1, 0, 100, 200, 100, 0, 0, true, 0.45f, 90, 100, -1, 0, -1},
    {"grazing", -1, 0, 110, 200, 110, 0, 0, true, 0.5f, 100, 110, 0, 1, -1},
    {"just past", -1, 0, 110.5f, 200, 110.5f, 0, 0, false, 0, 0, 0, 0, 0, -1},
    {"from inside", -1, 100, 100, 200, 100, 0, 0, true, 0, 100, 100, -1, 0, -1},
    {"thick head-on", -1, 0, 100, 200, 100, 5, 0, true, 0.425f, 90, 100, -1, 0, -1},
    {"group skipped", -1, 0, 100, 200, 100, 0, 7, false, 0, 0, 0, 0, 0, -1},
    {"other group hit", -1, 0, 100, 200, 100, 0, 3, true, 0.45f, 90, 100, -1, 0, -1},
    // B at (100, 600), C at (100, 620), r 5: a thick ray of 6 along y = 610 cannot
    // pass; one of 4 can.
    {"cannot pass", -1, 0, 610, 200, 610, 6, 0, true, (100 - std::sqrt(21.0f)) / 200, 0, 0, 0, 0,
     -1},
    {"can pass", -1, 0, 610, 200, 610, 4, 0, false, 0, 0, 0, 0, 0, -1},
    {"fill from outside", TZone::FILL, 250, 350, 450, 350, 0, 0, true, 0.25f, 300, 350, -1, 0, 3},
    {"fill from inside", TZone::FILL, 350, 350, 450, 350, 0, 0, true, 0, 350, 350, -1, 0, -1},
    {"loop from inside", TZone::LOOP, 350, 350, 450, 350, 0, 0, true, 0.5f, 400, 350, -1, 0, 1},
    {"line, open side", TZone::LINE, 250, 350, 450, 350, 0, 0, true, 0.75f, 400, 350, -1, 0, 1},
    {"hole from inside", TZone::HOLE, 350, 350, 450, 350, 0, 0, true, 0.5f, 400, 350, -1, 0, 1},
    {"hole from outside", TZone::HOLE, 250, 350, 450, 350, 0, 0, true, 0, 250, 350, -1, 0, -1},
    {"thick on a fill", TZone::FILL, 250, 350, 450, 350, 10, 0, true, 0.2f, 300, 350, -1, 0, 3},
    {"zone's group skipped", TZone::FILL, 250, 350, 450, 350, 0, 1, false, 0, 0, 0, 0, 0, -1},
};

TEST_F(QueryTest, RayCasesAgainstHandWorkedAnswers) {
    TMassPtr a = Active(100, 100, 1, 10, 0, 7);
    TMassPtr b = Active(100, 600, 1, 5, 0, 8);
    TMassPtr c = Active(100, 620, 1, 5, 0, 8);
    b->Freeze();  // frozen masses are hit too
    for (int grid = 0; grid < 2; ++grid) {
        TPhysics::UseShiftedGrid(grid);
        for (const RayCase& k : kRays) {
            SCOPED_TRACE(std::string(k.name) + (grid ? " grid" : " all pairs"));
            TZonePtr z = k.zoneStyle >= 0 ? Zone(k.zoneStyle) : nullptr;
            TQueryHit hit;
            const int got = TPhysics::RayCast(k.x1, k.y1, k.x2, k.y2, k.radius, k.group, hit);
            if (z) z->Free();
            zonesMade.clear();
            ASSERT_EQ(got, k.hit ? 1 : 0);
            if (!k.hit) continue;
            EXPECT_NEAR(hit.fraction, k.fraction, 1e-5f);
            if (k.zoneStyle >= 0) {
                EXPECT_EQ(hit.zone, z);
                EXPECT_EQ(hit.mass, nullptr);
            } else {
                EXPECT_NE(hit.mass, nullptr);
            }
            EXPECT_EQ(hit.edge, k.edge);
            if (std::string(k.name) == "cannot pass") continue;  // B or C, both right
            EXPECT_NEAR(hit.x, k.x, 1e-3f);
            EXPECT_NEAR(hit.y, k.y, 1e-3f);
            EXPECT_NEAR(hit.nx, k.nx, 1e-5f);
            EXPECT_NEAR(hit.ny, k.ny, 1e-5f);
        }
    }
}

struct PointCase {
    const char* name;
    int zoneStyle;
    float x, y, maxDistance;
    bool hit;
    float distance, px, py, nx, ny;
};

const PointCase kPoints[] = {
    {"near a mass", -1, 130, 100, 100, true, 20, 110, 100, 1, 0},
    {"inside a mass", -1, 95, 100, 100, true, -5, 90, 100, -1, 0},
    {"out of reach", -1, 200, 100, 50, false, 0, 0, 0, 0, 0},
    {"inside a fill", TZone::FILL, 350, 320, 100, true, -20, 350, 300, 0, -1},
    {"inside a hole", TZone::HOLE, 350, 320, 100, true, 20, 350, 300, 0, 1},
    {"outside a hole", TZone::HOLE, 350, 290, 1, true, -10, 350, 300, 0, 1},
    {"by a loop", TZone::LOOP, 350, 320, 100, true, 20, 350, 300, 0, 1},
};

TEST_F(QueryTest, PointCasesAgainstHandWorkedAnswers) {
    Active(100, 100, 1, 10, 0, 7);
    for (int grid = 0; grid < 2; ++grid) {
        TPhysics::UseShiftedGrid(grid);
        for (const PointCase& k : kPoints) {
            SCOPED_TRACE(std::string(k.name) + (grid ? " grid" : " all pairs"));
            TZonePtr z = k.zoneStyle >= 0 ? Zone(k.zoneStyle) : nullptr;
            TQueryHit hit;
            const int got = TPhysics::QueryPoint(k.x, k.y, k.maxDistance, 0, hit);
            if (z) z->Free();
            zonesMade.clear();
            ASSERT_EQ(got, k.hit ? 1 : 0);
            if (!k.hit) continue;
            EXPECT_EQ(hit.zone, z);
            EXPECT_NEAR(hit.distance, k.distance, 1e-4f);
            EXPECT_NEAR(hit.x, k.px, 1e-4f);
            EXPECT_NEAR(hit.y, k.py, 1e-4f);
            EXPECT_NEAR(hit.nx, k.nx, 1e-5f);
            EXPECT_NEAR(hit.ny, k.ny, 1e-5f);
        }
    }
}

TEST_F(QueryTest, BoxAndAllHitsAndTheirStops) {
    TMassPtr a = Active(100, 100, 1, 10, 0, 7);
    TMassPtr b = Active(200, 100, 1, 10, 0, 8);
    TZonePtr fill = Zone(TZone::FILL);
    std::set<Object*> seen;
    auto collect = [&](const TQueryHit& h) {
        seen.insert(h.mass ? static_cast<Object*>(h.mass.get()) : h.zone.get());
        return 1;
    };
    // The box's corner reaches 8.5 from a's centre (in), 11.3 at 108 (out); b's
    // lowest point is in; the fill's corner too.
    EXPECT_EQ(TPhysics::QueryBox(106, 106, 350, 350, 0, collect), 3);
    EXPECT_EQ(seen, (std::set<Object*>{a.get(), b.get(), fill.get()}));
    seen.clear();
    EXPECT_EQ(TPhysics::QueryBox(108, 108, 350, 350, 0, collect), 2);
    EXPECT_EQ(seen, (std::set<Object*>{b.get(), fill.get()}));
    EXPECT_EQ(TPhysics::QueryBox(106, 106, 350, 350, 7, collect), 2);  // a's group skipped
    EXPECT_EQ(TPhysics::QueryBox(320, 320, 380, 380, 0, [](const TQueryHit&) { return 0; }), 1);

    // Every hit of a ray through both masses, and clipping by the caller.
    std::vector<float> fractions;
    EXPECT_EQ(TPhysics::RayCastAll(0, 100, 400, 100, 0, 0,
                                   [&](const TQueryHit& h) {
                                       fractions.push_back(h.fraction);
                                       return 1.0f;
                                   }),
              2);  // a and b; the fill lies below the line
    EXPECT_EQ(fractions.size(), 2u);
    int calls = 0;
    EXPECT_EQ(TPhysics::RayCastAll(0, 100, 400, 100, 0, 0,
                                   [&](const TQueryHit&) {
                                       ++calls;
                                       return 0.0f;
                                   }),
              1);
    EXPECT_EQ(calls, 1);
    // Clipped to each hit's own fraction: what is reported after a hit is closer.
    float last = 2;
    TPhysics::RayCastAll(0, 100, 400, 100, 0, 0, [&](const TQueryHit& h) {
        EXPECT_LT(h.fraction, last);
        last = h.fraction;
        return h.fraction;
    });
}

TEST_F(QueryTest, NoWorldAnswersNothingAndCallsNothing) {
    Active(100, 100, 1, 10, 0, 7);
    TPhysics::Free();
    TQueryHit hit;
    EXPECT_EQ(TPhysics::RayCast(0, 100, 200, 100, 0, 0, hit), 0);
    EXPECT_EQ(TPhysics::QueryPoint(100, 100, 10, 0, hit), 0);
    bool called = false;
    EXPECT_EQ(TPhysics::RayCastAll(0, 100, 200, 100, 0, 0,
                                   [&](const TQueryHit&) { return called = true, 1.0f; }),
              0);
    EXPECT_EQ(
        TPhysics::QueryBox(0, 0, 500, 500, 0, [&](const TQueryHit&) { return called = true, 1; }),
        0);
    EXPECT_FALSE(called);
    TPhysics::Create(2048, 1024, 0, 0, 1);  // for the fixture's tear-down
}

// --- Against brute force --------------------------------------------------------

/// Where a ray of radius rr from s along d first comes within R of c (double).
double RefCircle(double sx, double sy, double dx, double dy, double cx, double cy, double R) {
    const double fx = sx - cx, fy = sy - cy;
    if (fx * fx + fy * fy <= R * R) return 0;
    const double a = dx * dx + dy * dy, b = fx * dx + fy * dy, c = fx * fx + fy * fy - R * R;
    const double disc = b * b - a * c;
    if (a == 0 || disc < 0) return -1;
    const double t = (-b - std::sqrt(disc)) / a;
    return t >= 0 && t <= 1 ? t : -1;
}

double SegDist(double px, double py, double ax, double ay, double bx, double by) {
    const double ex = bx - ax, ey = by - ay, e2 = ex * ex + ey * ey;
    double t = e2 > 0 ? ((px - ax) * ex + (py - ay) * ey) / e2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    const double qx = ax + ex * t - px, qy = ay + ey * t - py;
    return std::sqrt(qx * qx + qy * qy);
}

/// Where the thin ray crosses segment A-B (double), or -1.
double RefCross(double sx, double sy, double dx, double dy, double ax, double ay, double bx,
                double by) {
    const double ex = bx - ax, ey = by - ay;
    const double den = dx * ey - dy * ex;
    if (den == 0) return -1;
    const double t = ((ax - sx) * ey - (ay - sy) * ex) / den;
    const double u = ((ax - sx) * dy - (ay - sy) * dx) / den;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1 ? t : -1;
}

/// The first fraction at which the ray comes within rr of segment A-B: the capsule
/// as two discs and two sides.
double RefEdge(double sx, double sy, double dx, double dy, double rr, double ax, double ay,
               double bx, double by) {
    if (SegDist(sx, sy, ax, ay, bx, by) <= rr) return 0;
    double best = -1;
    auto take = [&](double t) {
        if (t >= 0 && (best < 0 || t < best)) best = t;
    };
    take(RefCircle(sx, sy, dx, dy, ax, ay, rr));
    take(RefCircle(sx, sy, dx, dy, bx, by, rr));
    const double l = std::hypot(bx - ax, by - ay);
    const double ox = -(by - ay) / l * rr, oy = (bx - ax) / l * rr;
    take(RefCross(sx, sy, dx, dy, ax + ox, ay + oy, bx + ox, by + oy));
    take(RefCross(sx, sy, dx, dy, ax - ox, ay - oy, bx - ox, by - oy));
    return best;
}

TEST(QueryReference, RandomRaysAndPointsMatchBruteForce) {
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    scenes::SoftRings pile(40, true);
    for (int s = 0; s < 60; ++s) pile.Step();
    // A filled wedge, an open line and a loop among the rings.
    std::vector<TZonePtr> zs = {
        TZone::Create(Poly({400, 700, 600, 760, 450, 900}), TZone::FILL, 0, 1, 6),
        TZone::Create(Poly({800, 600, 900, 650, 1000, 600}), TZone::LINE, 0, 1, 6),
        TZone::Create(Poly({1200, 500, 1300, 500, 1300, 600}), TZone::LOOP, 0, 1, 6)};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> ux(0, pile.width), uy(0, pile.height), ua(0, 6.2831853f),
        ur(0, 6);
    int hits = 0;
    const int kRays = 400;
    for (int q = 0; q < kRays; ++q) {
        const float x1 = ux(rng), y1 = uy(rng), a = ua(rng), len = 200;
        const float x2 = x1 + len * std::cos(a), y2 = y1 + len * std::sin(a);
        const float rr = q % 2 ? ur(rng) : 0;
        // The reference: every mass, every edge; the solid region at the start.
        double best = -1;
        const Object* who = nullptr;
        const double dx = x2 - x1, dy = y2 - y1;
        for (const TMassPtr& m : pile.masses) {
            const double t = RefCircle(x1, y1, dx, dy, m->posX, m->posY, m->radius + rr);
            if (t >= 0 && (best < 0 || t < best)) best = t, who = m.get();
        }
        for (const TZonePtr& z : zs) {
            const auto& v = *z->area;
            const size_t n = v.size() / 2;
            const size_t edges = z->style == TZone::LINE ? n - 1 : n;
            for (size_t k = 0; k < edges; ++k) {
                const size_t j = (k + 1) % n;
                const double t =
                    RefEdge(x1, y1, dx, dy, rr, v[2 * k] + z->offsetX, v[2 * k + 1] + z->offsetY,
                            v[2 * j] + z->offsetX, v[2 * j + 1] + z->offsetY);
                if (t >= 0 && (best < 0 || t < best)) best = t, who = z.get();
            }
            if (z->style == TZone::FILL && PointInPolygon(v, x1, y1, z->offsetX, z->offsetY))
                best = 0, who = z.get();
        }
        for (int grid = 1; grid >= 0; --grid) {
            SCOPED_TRACE("ray " + std::to_string(q) + (grid ? " grid" : " all pairs"));
            TPhysics::UseShiftedGrid(grid);
            TQueryHit hit;
            const int got = TPhysics::RayCast(x1, y1, x2, y2, rr, 0, hit);
            ASSERT_EQ(got, best >= 0 ? 1 : 0);
            if (!got) continue;
            hits += grid;
            EXPECT_NEAR(hit.fraction, best, 2e-4);
            const Object* gotWho = hit.mass ? static_cast<Object*>(hit.mass.get()) : hit.zone.get();
            if (std::fabs(hit.fraction - best) > 1e-4) continue;
            // Two objects at the same fraction to within rounding may swap.
            if (gotWho != who) {
                double other = -1;
                if (hit.mass)
                    other = RefCircle(x1, y1, dx, dy, hit.mass->posX, hit.mass->posY,
                                      hit.mass->radius + rr);
                if (other >= 0) {
                    EXPECT_NEAR(other, best, 1e-4);
                }
            }
        }
    }
    EXPECT_GT(hits, kRays / 10);  // the rays do meet the pile

    for (int q = 0; q < 300; ++q) {
        const float x = ux(rng), y = uy(rng);
        double best = 1e30;
        for (const TMassPtr& m : pile.masses)
            best = std::min(best, std::hypot(double(x) - m->posX, double(y) - m->posY) - m->radius);
        for (const TZonePtr& z : zs) {
            const auto& v = *z->area;
            const size_t n = v.size() / 2, edges = z->style == TZone::LINE ? n - 1 : n;
            double d = 1e30;
            for (size_t k = 0; k < edges; ++k) {
                const size_t j = (k + 1) % n;
                d = std::min(d, SegDist(x, y, v[2 * k] + z->offsetX, v[2 * k + 1] + z->offsetY,
                                        v[2 * j] + z->offsetX, v[2 * j + 1] + z->offsetY));
            }
            if (z->style == TZone::FILL && PointInPolygon(v, x, y, z->offsetX, z->offsetY)) d = -d;
            best = std::min(best, d);
        }
        for (int grid = 1; grid >= 0; --grid) {
            TPhysics::UseShiftedGrid(grid);
            TQueryHit hit;
            ASSERT_EQ(TPhysics::QueryPoint(x, y, 1e6f, 0, hit), 1);
            EXPECT_NEAR(hit.distance, best, 1e-3) << "point " << q << " grid " << grid;
        }
    }
    for (auto& z : zs) z->Free();
}

// --- Rays that reach far, and no numbers ------------------------------------------

/// The reference for one ray over the scene's masses and its square, in long double:
/// distances are measured from an anchor on the ray near the scene (its near end, or
/// for a ray far at both ends, the axis-aligned line's point nearest the origin), so
/// that a ray reaching 1e20 away keeps their precision. Along the ray from its start,
/// `entry` orders the hits.
struct FarRef {
    using LD = long double;
    LD ax, ay, ux, uy;  // the anchor and the unit direction from start to end
    LD ps, pe;          // the start's and the end's positions along the ray from it
    FarRef(float x1, float y1, float x2, float y2) {
        const LD dx = LD(x2) - x1, dy = LD(y2) - y1, l = std::sqrt(dx * dx + dy * dy);
        ux = dx / l;
        uy = dy / l;
        const bool startNear = std::max(std::fabs(x1), std::fabs(y1)) < 1e6f;
        const bool endNear = std::max(std::fabs(x2), std::fabs(y2)) < 1e6f;
        if (startNear) {
            ax = x1, ay = y1;
        } else if (endNear) {
            ax = x2, ay = y2;
        } else if (y1 == y2) {
            ax = 0, ay = y1;
        } else {
            ax = x1, ay = 0;  // x1 == x2: the cases keep such rays axis-aligned
        }
        ps = (LD(x1) - ax) * ux + (LD(y1) - ay) * uy;
        pe = (LD(x2) - ax) * ux + (LD(y2) - ay) * uy;
    }
    /// Where along the ray the disc (cx, cy, R) is first met, or NaN for a miss.
    LD Circle(LD cx, LD cy, LD R) const {
        const LD gx = cx - ax, gy = cy - ay, p = gx * ux + gy * uy;
        const LD hx = gx - p * ux, hy = gy - p * uy, h2 = hx * hx + hy * hy;
        if (h2 > R * R) return NAN;
        const LD half = std::sqrt(R * R - h2);
        const LD in = std::max(p - half, ps), out = std::min(p + half, pe);
        return in <= out ? in : NAN;
    }
    /// The box [x0, x1] x [y0, y1], thin: slab by slab.
    LD Box(LD x0, LD y0, LD x1, LD y1) const {
        LD in = ps, out = pe;
        const LD lo[2] = {x0, y0}, hi[2] = {x1, y1}, a[2] = {ax, ay}, u[2] = {ux, uy};
        for (int k = 0; k < 2; ++k) {
            if (u[k] == 0) {
                if (a[k] < lo[k] || a[k] > hi[k]) return NAN;
                continue;
            }
            LD t0 = (lo[k] - a[k]) / u[k], t1 = (hi[k] - a[k]) / u[k];
            if (t0 > t1) std::swap(t0, t1);
            in = std::max(in, t0);
            out = std::min(out, t1);
        }
        return in <= out ? in : NAN;
    }
    /// The box grown by r with round corners: its two crosses and four corner discs.
    LD RoundBox(LD x0, LD y0, LD x1, LD y1, LD r) const {
        LD best = NAN;
        auto take = [&](LD t) {
            if (t == t && !(best <= t)) best = t;
        };
        take(Box(x0 - r, y0, x1 + r, y1));
        take(Box(x0, y0 - r, x1, y1 + r));
        for (LD cx : {x0, x1})
            for (LD cy : {y0, y1}) take(Circle(cx, cy, r));
        return best;
    }
};

struct Answer {
    int got = 0;
    TQueryHit hit;
    std::set<Object*> all;
};

Answer Ask(float x1, float y1, float x2, float y2, float radius) {
    Answer a;
    a.got = TPhysics::RayCast(x1, y1, x2, y2, radius, 0, a.hit);
    TPhysics::RayCastAll(x1, y1, x2, y2, radius, 0, [&](const TQueryHit& h) {
        a.all.insert(h.mass ? static_cast<Object*>(h.mass.get()) : h.zone.get());
        return 1.0f;
    });
    return a;
}

TEST_F(QueryTest, FarAndNoNumberRaysMatchBruteForceWithTheGridOnAndOff) {
    // 300 masses at random (none in the square), eight more 10 to 80 units right of
    // the ray from (0, 1e9) to (400, 300), and a filled square 1500..1600 x 600..700.
    std::vector<TMassPtr> ms;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> ux(20, 2028), uy(20, 1004), ur(2, 8);
    while (ms.size() < 300) {
        const float x = ux(rng), y = uy(rng);
        if (x > 1480 && x < 1620 && y > 580 && y < 720) continue;
        ms.push_back(Active(x, y, 1, ur(rng)));
    }
    for (int k = 1; k <= 8; ++k) ms.push_back(Active(400 + 10.0f * k, 450, 1, 5));
    TZonePtr square =
        TZone::Create(Poly({1500, 600, 1600, 600, 1600, 700, 1500, 700}), TZone::FILL, 0, 1, 6);
    zonesMade.push_back(square);

    struct Ray {
        std::string name;
        float x1, y1, x2, y2, radius;
    };
    std::vector<Ray> rays;
    std::uniform_real_distribution<float> ua(0, 6.2831853f);
    for (float far : {1e8f, 1e9f, 1e10f, 1e12f, 1e20f}) {
        const std::string at = " at 1e" + std::to_string(std::lround(std::log10(far)));
        for (float rr : {0.0f, 3.0f}) {
            const std::string thick = rr > 0 ? ", thick" : "";
            rays.push_back({"from far past eight" + at + thick, 0, far, 400, 300, rr});
            rays.push_back({"from far into the square" + at + thick, 1550, far, 1560, 650, rr});
            rays.push_back(
                {"to far through eight" + at + thick, 100, 450, 100 + far, 450 + far / 1000, rr});
            rays.push_back({"far at both ends" + at + thick, -far, 452, far, 452, rr});
            rays.push_back({"far at both ends, up" + at + thick, 1550, -far, 1550, far, rr});
            for (int k = 0; k < 4; ++k) {
                const float px = ux(rng), py = uy(rng), a = ua(rng);
                const float qx = px + far * std::cos(a), qy = py + far * std::sin(a);
                rays.push_back({"random out" + at + thick, px, py, qx, qy, rr});
                rays.push_back({"random in" + at + thick, qx, qy, px, py, rr});
            }
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // No number, or no end, meets nothing; a radius that is no number is thin.
    rays.push_back({"start no number", nan, 450, 400, 450, 0});
    rays.push_back({"end no number", 0, 450, 400, nan, 0});
    rays.push_back({"endless", 0, 450, inf, 450, 0});
    rays.push_back({"radius no number", 0, 450, 1e10f, 450, nan});

    int hits = 0;
    for (const Ray& k : rays) {
        SCOPED_TRACE(k.name);
        const bool none = !std::isfinite(k.x1) || !std::isfinite(k.y1) || !std::isfinite(k.x2) ||
                          !std::isfinite(k.y2);
        const long double rr = k.radius > 0 ? k.radius : 0;
        // The reference: every mass, the square; what is met and what is met first.
        std::set<Object*> want;
        Object* first = nullptr;
        long double best = NAN;
        std::vector<std::pair<Object*, long double>> entries;
        if (!none) {
            const FarRef ref(k.x1, k.y1, k.x2, k.y2);
            for (const TMassPtr& m : ms)
                entries.push_back({m.get(), ref.Circle(m->posX, m->posY, m->radius + rr)});
            entries.push_back({square.get(), ref.RoundBox(1500, 600, 1600, 700, rr)});
            for (auto& [who, t] : entries) {
                if (!(t == t)) continue;
                want.insert(who);
                if (!(best <= t)) best = t, first = who;
            }
        }
        Answer on, off;
        TPhysics::UseShiftedGrid(1);
        on = Ask(k.x1, k.y1, k.x2, k.y2, k.radius);
        TPhysics::UseShiftedGrid(0);
        off = Ask(k.x1, k.y1, k.x2, k.y2, k.radius);
        for (const Answer* a : {&on, &off}) {
            EXPECT_EQ(a->all, want);
            EXPECT_EQ(a->got, first ? 1 : 0);
            if (!first || !a->got) continue;
            Object* who = a->hit.mass ? static_cast<Object*>(a->hit.mass.get()) : a->hit.zone.get();
            if (who != first) {  // two met within rounding of each other
                for (auto& [w, t] : entries) {
                    if (w == who) {
                        EXPECT_NEAR(double(t), double(best), 1e-3);
                    }
                }
            }
            const TMass* m = a->hit.mass.get();
            if (m && std::hypot(double(k.x1) - m->posX, double(k.y1) - m->posY) > m->radius + rr) {
                // Met from outside: on its rim.
                const double d = std::hypot(double(a->hit.x) - m->posX, double(a->hit.y) - m->posY);
                EXPECT_NEAR(d, m->radius, 1e-2);
            }
        }
        hits += first ? 1 : 0;
        // Both ways give the same answer, to the bit.
        EXPECT_EQ(on.hit.mass, off.hit.mass);
        EXPECT_EQ(on.hit.zone, off.hit.zone);
        EXPECT_EQ(on.hit.fraction, off.hit.fraction);
        EXPECT_EQ(on.hit.x, off.hit.x);
        EXPECT_EQ(on.hit.y, off.hit.y);
    }
    EXPECT_GT(hits, static_cast<int>(rays.size()) / 3);  // the rays do meet the scene

    // A point or a box that is no number finds nothing either way.
    for (int grid : {1, 0}) {
        TPhysics::UseShiftedGrid(grid);
        TQueryHit hit;
        EXPECT_EQ(TPhysics::QueryPoint(nan, 450, 1e6f, 0, hit), 0);
        EXPECT_EQ(TPhysics::QueryBox(nan, nan, nan, nan, 0, [](const TQueryHit&) { return 1; }), 0);
        EXPECT_EQ(TPhysics::QueryBox(0, 0, nan, 1000, 0, [](const TQueryHit&) { return 1; }), 0);
        EXPECT_EQ(TPhysics::QueryBox(-inf, -inf, inf, inf, 0, [](const TQueryHit&) { return 1; }),
                  static_cast<int>(ms.size()) + 1);
    }
}

TEST(QueryReference, CallerMovesAreSeenBeforeTheNextStep) {
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    scenes::SoftRings pile(4, true);
    pile.Step();
    TMassPtr m = pile.masses[0];
    m->Position(1900, 900);  // far from its cell, no step since
    TQueryHit hit;
    ASSERT_EQ(TPhysics::RayCast(1800, 900, 2000, 900, 0, 0, hit), 1);
    EXPECT_EQ(hit.mass, m);
    ASSERT_EQ(TPhysics::QueryPoint(1900, 880, 1e6f, 0, hit), 1);
    EXPECT_EQ(hit.mass, m);
}

}  // namespace
}  // namespace sm::testing
