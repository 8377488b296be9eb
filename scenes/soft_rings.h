#pragma once
// Soft rings: a scene shared by the tests, the benchmarks, the tools and the testbed.
#include <memory>
#include <vector>

#include "sprymesh.h"

namespace sm::scenes {

/// The order in which a ring's rim links (i, i + 1) are assigned, and so the order
/// in which the exact step relaxes them. Relaxed one after another around the loop
/// the rim gains a spin with the sweep's sign, which box friction turns into
/// rolling; even links then odd ones have no direction around the loop.
enum class RimOrder {
    EvenThenOdd,  ///< links 0, 2, ..., 22, then 1, 3, ..., 23
    InOrder,      ///< links 0, 1, ..., 23
    Reversed,     ///< links 23, 22, ..., 0
};

/// A soft ring built in the current world: `masses` masses of mass 2, radius r and the
/// given friction on a circle of `radius` around (cx, cy), mass i at 15 i degrees (for
/// 24), all in one collision group; rim links of stiffness 1 in `order`, then the
/// spokes (i, i + n/2) of stiffness 1, every rest length the built distance. The
/// constraints are assigned to body; returns the masses.
std::vector<TMassPtr> AddRing(TBody& body, float cx, float cy, int group, RimOrder order,
                              int masses = 24, float radius = 24, float massRadius = 4,
                              float friction = 0.5f);

/// Soft rings piled by gravity: each ring 24 masses on a circle of radius 24 held by
/// a rim (even links, then odd ones) and 12 spokes, one collision group and one body
/// per ring, in a box W wide (at least 2048, and 104 sqrt(R) rounded up to 64) and
/// W/2 tall. The rings start at rest on a square lattice filled row by row:
/// - Top: 64 apart, from the top down, each row centred (a drop onto the floor);
/// - Low: 60 apart (a ring and its masses span 56) as a honeycomb, from the floor up,
///   each row centred and one ring shorter than the one below, so that it lies in
///   the gaps of that row; the lowest row 2 units above the floor (a pile that should
///   hold).
class SoftRings {
public:
    enum class Start { Top, Low };
    static constexpr int kRingMasses = 24;
    static constexpr float kRingRadius = 24;
    static constexpr float kPitch = 64;
    static constexpr float kLowPitch = 60;

    /// Builds the scene in a fresh current world (needs LibraryStart).
    /// rim: the order of each rim's links (the scene's own is even links, then odd).
    SoftRings(int rings, bool grid, Start start = Start::Top, RimOrder rim = RimOrder::EvenThenOdd);
    ~SoftRings();
    SoftRings(const SoftRings&) = delete;
    SoftRings& operator=(const SoftRings&) = delete;

    void Step() { TPhysics::Update(); }
    int MassCount() const { return static_cast<int>(masses.size()); }
    /// Box width for a number of rings.
    static float Width(int rings);

    float width = 0, height = 0;
    std::vector<std::unique_ptr<TBody>> bodies;  // one per ring
    std::vector<TMassPtr> masses;                // ring after ring
};

}  // namespace sm::scenes
